#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace Tavrel::Shared::ViewModels {

// The views' commands start a task that nobody awaits: what such a task raises goes to the crash reporter
// under `where` instead of being lost with the dropped task. `where` names the operation, never a secret.
class DetachedCommand
{
public:
    DetachedCommand() = delete;

    static QCoro::Task<> run(QCoro::Task<> task, QString where);
};

} // namespace Tavrel::Shared::ViewModels
