#pragma once

#include "Ui/Views/Controls/ArchiveList.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Tavrel::Shared::ViewModels {
class ArchivesPageViewModel;
}

namespace Tavrel::Ui::Views::Tabs::Content {

// The library tab's content: the whole library as one archive list. The list's first load waits for the
// connection's start-up work (the saved session, the bookmarks opened at start), and every refreshing search
// first reloads the archive index from the server.
//
// UI thread.
class ArchivesTabContent : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the library tab makes its content")
    Q_PROPERTY(Tavrel::Ui::Views::Controls::ArchiveList *list READ list CONSTANT)

public:
    explicit ArchivesTabContent(QObject *parent = nullptr);
    ~ArchivesTabContent() override;

    [[nodiscard]] Controls::ArchiveList *list() const { return m_list; }

    // A refreshing search from page 0, after the index has been reloaded.
    QCoro::Task<> refresh();
    Q_INVOKABLE void refreshCommand();

private:
    std::shared_ptr<Shared::ViewModels::ArchivesPageViewModel> m_page;
    Controls::ArchiveList *m_list;
    int m_refreshHandle = -1;
};

} // namespace Tavrel::Ui::Views::Tabs::Content
