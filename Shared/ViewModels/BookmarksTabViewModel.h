#pragma once

#include "Shared/ViewModels/Items/ArchiveListModel.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Tavrel::Shared::Messages {
class DeleteArchiveMessage;
}

namespace Tavrel::Shared::Services {
class ApiService;
class ArchivesService;
class IDispatcherService;
class PlatformService;
class SettingsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels {

// The bookmarks tab: the archives of the profile's local bookmarks that the library has, in bookmark order, and
// the copy of those bookmarks into the server's bookmark category. An archive deleted anywhere leaves the list.
//
// Lives on the UI thread; the list changes there only. One reload runs at a time; one asked for while another
// runs is dropped.
class BookmarksTabViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::ArchiveListModel *archiveList READ archiveList CONSTANT)
    // Announced at the end of every reload, and when a deletion takes the last archive away; not while a reload
    // fills the list, so the empty text does not flash up in between.
    Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)

public:
    // How long the migration's closing notification shows, in milliseconds.
    static constexpr qint32 notificationDuration = 5000;

    BookmarksTabViewModel(std::shared_ptr<Services::ApiService> api, std::shared_ptr<Services::SettingsService> settings,
                          std::shared_ptr<Services::ArchivesService> archives,
                          std::shared_ptr<Services::IDispatcherService> dispatcher,
                          std::shared_ptr<Services::PlatformService> platform, QObject *parent = nullptr);
    ~BookmarksTabViewModel() override;

    [[nodiscard]] Items::ArchiveListModel *archiveList() const { return m_archiveList; }
    [[nodiscard]] bool empty() const;
    [[nodiscard]] bool reloading() const { return m_reloading; }

    // Fills the list again from the bookmarks; bookmarks whose archive is not found are left out.
    QCoro::Task<> reload();
    // Puts every local bookmark into the server's bookmark category (and its page into the server's reading
    // progress, where the server keeps one). Synchronisation is turned on only when every bookmark got into the
    // category; any request that failed is counted in a warning, and only a clean run reports completion.
    QCoro::Task<> migrate();
    void receive(const Messages::DeleteArchiveMessage &message);

    // The view's commands; the work runs on after the call returns. The argument is not used.
    Q_INVOKABLE void reloadCommand(bool refresh = false);
    Q_INVOKABLE void migrateCommand();

Q_SIGNALS:
    void emptyChanged();

private:
    void removeArchive(const QString &id);

    std::shared_ptr<Services::ApiService> m_api;
    std::shared_ptr<Services::SettingsService> m_settings;
    std::shared_ptr<Services::ArchivesService> m_archives;
    std::shared_ptr<Services::IDispatcherService> m_dispatcher;
    std::shared_ptr<Services::PlatformService> m_platform;
    Items::ArchiveListModel *m_archiveList;
    bool m_reloading = false;
};

} // namespace Tavrel::Shared::ViewModels
