#pragma once

#include "Shared/ViewModels/Items/ArchiveListModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Tavrel::Shared::Services {
class ApiService;
class ArchivesService;
class PlatformService;
class SettingsService;
class TabsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels {
class BookmarksTabViewModel;
} // namespace Tavrel::Shared::ViewModels

namespace Tavrel::Ui::Views::Tabs::Content {

// The bookmarks tab's content: the profile's bookmarked archives (the program's one bookmarks list, rebuilt
// each time the view is shown), a click on a card opening its archive as in the library, and the export of the
// bookmarks to a file and their import from one. An import replaces the profile's bookmarks only after the
// user said yes, then closes every tab and connects again.
//
// UI thread.
class Bookmarks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the bookmarks tab makes its content")
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::ArchiveListModel *archiveList READ archiveList CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)
    // The migration needs a server that takes bookmark categories and an API key.
    Q_PROPERTY(bool migrateVisible READ migrateVisible NOTIFY migrateVisibleChanged)
    // ... and is offered while the profile does not synchronise its bookmarks yet.
    Q_PROPERTY(bool migrateEnabled READ migrateEnabled NOTIFY migrateEnabledChanged)

public:
    // Takes the bookmarks view model and the services from the container.
    explicit Bookmarks(QObject *parent = nullptr);
    ~Bookmarks() override;

    [[nodiscard]] Shared::ViewModels::BookmarksTabViewModel *data() const { return m_data.get(); }
    [[nodiscard]] Shared::ViewModels::Items::ArchiveListModel *archiveList() const;
    [[nodiscard]] bool empty() const;
    [[nodiscard]] bool migrateVisible() const;
    [[nodiscard]] bool migrateEnabled() const;

    // The save dialog in the Documents folder, then the profile's bookmarks into the chosen file; the success
    // notification only once the file is whole on disk, a failure's reason in one otherwise.
    QCoro::Task<> exportBookmarks();
    // The open dialog, the file read and checked, the confirmation, then the replacement, the profiles saved,
    // every tab closed and the loading page. A file that cannot be read or is no list of bookmarks ends in the
    // import error notification before anything is asked or changed.
    QCoro::Task<> importBookmarks();

    Q_INVOKABLE void exportCommand();
    Q_INVOKABLE void importCommand();
    // The view was shown (again), or the user asked: the list is rebuilt. Asked while a rebuild runs, it runs
    // once more after that one, so the list ends up with the bookmarks of the last request.
    Q_INVOKABLE void reloadCommand();
    Q_INVOKABLE void migrateCommand();
    // A click on the card at `row`: its archive in a tab, in front when `select`.
    Q_INVOKABLE void itemClick(int row, bool select);

Q_SIGNALS:
    void emptyChanged();
    void migrateVisibleChanged();
    void migrateEnabledChanged();

private:
    void followProfile();

    std::shared_ptr<Shared::ViewModels::BookmarksTabViewModel> m_data;
    std::shared_ptr<Shared::Services::SettingsService> m_settings;
    std::shared_ptr<Shared::Services::ApiService> m_api;
    std::shared_ptr<Shared::Services::TabsService> m_tabs;
    std::shared_ptr<Shared::Services::PlatformService> m_platform;
    std::shared_ptr<Shared::Services::ArchivesService> m_archives;
    QMetaObject::Connection m_profileConnection;
    bool m_reloadPending = false;
};

} // namespace Tavrel::Ui::Views::Tabs::Content
