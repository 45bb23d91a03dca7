#pragma once

#include "Shared/Services/IDispatcherService.h"

#include <QPointer>
#include <QThread>

namespace Tavrel::Ui::Services {

// Runs actions on the UI thread through its event queue, from any thread. Before init() it queues on the
// thread that created the application object, which is the UI thread as well.
class DispatcherService : public Shared::Services::IDispatcherService
{
public:
    void init() override;
    void run(Action action) override;
    QCoro::Task<> runAsync(Action action) override;

private:
    [[nodiscard]] QObject *target() const;

    QPointer<QObject> m_uiContext;
};

} // namespace Tavrel::Ui::Services
