#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Tavrel::Shared::Services {
class ArchivesService;
class SessionService;
class SettingsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels {

// The library tab's start-up work: the saved session as the user chose to get it back, the bookmarked archives
// in background tabs when asked to, and the profile's not-duplicated pairs trimmed to the library. Its refresh
// asks the server for the whole archive index again. Keeps no state and notifies nothing.
//
// UI thread.
class ArchivesPageViewModel : public QObject
{
    Q_OBJECT

public:
    ArchivesPageViewModel(std::shared_ptr<Services::SettingsService> settings,
                          std::shared_ptr<Services::ArchivesService> archives,
                          std::shared_ptr<Services::SessionService> session, QObject *parent = nullptr);
    ~ArchivesPageViewModel() override;

    // Run at every load of the library list; nothing stops two runs from overlapping.
    QCoro::Task<> loadBookmarks();
    // Reloads the archive index from the server, never from the cache files.
    QCoro::Task<> refresh();

    // The view's hooks; the work runs on after the call returns.
    Q_INVOKABLE void loadBookmarksCommand();
    Q_INVOKABLE void refreshCommand();

private:
    QCoro::Task<> restoreSession();
    QCoro::Task<> openBookmarks();
    QCoro::Task<> prefetchPairs();
    void prunePairs();

    std::shared_ptr<Services::SettingsService> m_settings;
    std::shared_ptr<Services::ArchivesService> m_archives;
    std::shared_ptr<Services::SessionService> m_session;
};

} // namespace Tavrel::Shared::ViewModels
