#pragma once

#include "Shared/Extensions/AsyncSemaphore.h"
#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/Models/CheckForUpdatesResult.h"
#include "Shared/Models/DownloadPayload.h"
#include "Shared/Models/Main/Category.h"
#include "Shared/Models/Main/CategoryId.h"
#include "Shared/Models/Main/MinionJob.h"
#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Models/UpdateChangelog.h"
#include "Shared/Services/UpdatesService.h"
#include "Shared/ViewModels/Items/CategoryListModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace Tavrel::Shared::Models {
class ServerProfile;
} // namespace Tavrel::Shared::Models

namespace Tavrel::Shared::Services {
class ApiService;
class ArchivesService;
class IBrannockService;
class ImagesService;
class PlatformService;
class SettingsService;
class TabsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels {

// Behind the settings tab's pages and the first-run page's profile list. The stored settings are bound on the
// settings service itself (settingsManager); this object adds the profile operations, the default sort, the
// bookmark category, the thumbnail cache, the connected server's report and worker, the server's maintenance
// functions and the program's updates. One instance per process, on the UI thread.
class SettingsPageViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::Services::SettingsService *settingsManager READ settingsManager CONSTANT)
    Q_PROPERTY(QStringList sortBy READ sortBy CONSTANT)
    Q_PROPERTY(int sortByIndex READ sortByIndex WRITE setSortByIndex NOTIFY sortByIndexChanged)
    // The static categories offered as the bookmark category; the row of the bookmark category reads as selected,
    // and selecting another row picks it.
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::CategoryListModel *categories READ categoryList CONSTANT)
    // The bookmark category's id, "" for none; writing an id of the list picks that category.
    Q_PROPERTY(QString bookmarkLinkId READ bookmarkLinkId WRITE setBookmarkLinkId NOTIFY bookmarkLinkChanged)
    // Bytes, as QML's numbers hold them.
    Q_PROPERTY(double thumbnailCacheSize READ thumbnailCacheBytes NOTIFY thumbnailCacheSizeChanged)
    Q_PROPERTY(bool progressCache READ progressCache NOTIFY progressCacheChanged)
    // The local server's options, for a profile with the integration flag; handed to the companion on change.
    Q_PROPERTY(QString contentFolder READ contentFolder WRITE setContentFolder NOTIFY contentFolderChanged)
    Q_PROPERTY(QString thumbnailFolder READ thumbnailFolder WRITE setThumbnailFolder NOTIFY thumbnailFolderChanged)
    Q_PROPERTY(bool startServerAutomatically READ startServerAutomatically WRITE setStartServerAutomatically NOTIFY
                   startServerAutomaticallyChanged)
    Q_PROPERTY(bool startWithWindows READ startWithWindows WRITE setStartWithWindows NOTIFY startWithWindowsChanged)
    Q_PROPERTY(bool forceDebugMode READ forceDebugMode WRITE setForceDebugMode NOTIFY forceDebugModeChanged)
    Q_PROPERTY(bool useWSL2 READ useWSL2 WRITE setUseWSL2 NOTIFY useWSL2Changed)
    Q_PROPERTY(int networkPort READ networkPort WRITE setNetworkPort NOTIFY networkPortChanged)
    Q_PROPERTY(int brannockStatus READ brannockStatus NOTIFY brannockStatusChanged)

    // The server's report as a map named like the record's members ("name", "motd", "version_name",
    // "version_desc", "version" as text, "has_password", ...); null while there is none.
    Q_PROPERTY(QVariant serverInfo READ serverInfoValue NOTIFY serverInfoChanged)
    Q_PROPERTY(QString shinobuStatusText READ shinobuStatusText NOTIFY shinobuStatusTextChanged)
    Q_PROPERTY(QString shinobuPid READ shinobuPid NOTIFY shinobuPidChanged)

    Q_PROPERTY(Tavrel::Shared::Services::UpdatesService *updates READ updates CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString minVersion READ minVersion NOTIFY versionRangeChanged)
    Q_PROPERTY(QString maxVersion READ maxVersion NOTIFY versionRangeChanged)
    // The release notes of the update found: a map with "name" and "content" (Markdown).
    Q_PROPERTY(QVariantMap changelog READ changelogValue NOTIFY changelogChanged)
    Q_PROPERTY(bool showChangelog READ showChangelog NOTIFY showChangelogChanged)
    Q_PROPERTY(double updateProgress READ updateProgress NOTIFY updateProgressChanged)
    Q_PROPERTY(QString updateMessage READ updateMessage NOTIFY updateMessageChanged)
    Q_PROPERTY(QString updateError READ updateError NOTIFY updateErrorChanged)
    // An installation is on its way; the install button waits for it.
    Q_PROPERTY(bool installUpdateRunning READ installUpdateRunning NOTIFY installUpdateRunningChanged)
    // The server page's commands on their way ("restartWorker", "stopWorker", "rescanContent", "resetSearch",
    // "clearAllNew", "regenThumbnails", "downloadDatabase"); their buttons wait for them.
    Q_PROPERTY(QStringList runningCommands READ runningCommands NOTIFY runningCommandsChanged)

public:
    SettingsPageViewModel(std::shared_ptr<Services::SettingsService> settings,
                          std::shared_ptr<Services::ImagesService> images,
                          std::shared_ptr<Services::ArchivesService> archives,
                          std::shared_ptr<Services::PlatformService> platform,
                          std::shared_ptr<Services::UpdatesService> updates, std::shared_ptr<Services::ApiService> api,
                          std::shared_ptr<Services::TabsService> tabs,
                          std::shared_ptr<Services::IBrannockService> brannock, QObject *parent = nullptr);
    ~SettingsPageViewModel() override;

    [[nodiscard]] Services::SettingsService *settingsManager() const { return m_settings.get(); }

    [[nodiscard]] QStringList sortBy() const { return m_sortBy; }
    [[nodiscard]] int sortByIndex() const;
    // -1 stores "title"; a position outside the list changes nothing.
    void setSortByIndex(int index);

    [[nodiscard]] const QList<Models::Main::Category> &categories() const { return m_categoryList->categories(); }
    [[nodiscard]] Items::CategoryListModel *categoryList() const { return m_categoryList; }
    [[nodiscard]] std::optional<Models::Main::Category> bookmarkLink() const { return m_bookmarkLink; }
    // A different category is shown at once and the server told in the background; a refusal puts the page back
    // on the link the server confirmed (see updateBookmarkLink()).
    void setBookmarkLink(std::optional<Models::Main::Category> category);
    [[nodiscard]] QString bookmarkLinkId() const { return m_bookmarkLink ? m_bookmarkLink->id : QString(); }
    void setBookmarkLinkId(const QString &id);

    [[nodiscard]] qint64 thumbnailCacheSize() const { return m_thumbnailCacheSize; }
    [[nodiscard]] double thumbnailCacheBytes() const { return static_cast<double>(m_thumbnailCacheSize); }
    [[nodiscard]] bool progressCache() const { return m_progressCache; }

    [[nodiscard]] QString contentFolder() const { return m_contentFolder; }
    // A missing (null) folder is ignored, as the companion has nothing to store for it.
    void setContentFolder(const QString &folder);
    [[nodiscard]] QString thumbnailFolder() const { return m_thumbnailFolder; }
    void setThumbnailFolder(const QString &folder);
    [[nodiscard]] bool startServerAutomatically() const { return m_startServerAutomatically; }
    void setStartServerAutomatically(bool value);
    [[nodiscard]] bool startWithWindows() const { return m_startWithWindows; }
    void setStartWithWindows(bool value);
    [[nodiscard]] bool forceDebugMode() const { return m_forceDebugMode; }
    void setForceDebugMode(bool value);
    [[nodiscard]] bool useWSL2() const { return m_useWSL2; }
    void setUseWSL2(bool value);
    [[nodiscard]] int networkPort() const { return m_networkPort; }
    void setNetworkPort(int port);
    // Hands one local-server option to the companion; the key is the option's setting name ("NetworkPort").
    // An unknown key stores nothing.
    QCoro::Task<> saveSetting(QVariant value, QString key);
    [[nodiscard]] int brannockStatus() const { return m_brannockStatus; }

    // The connected server

    [[nodiscard]] const std::optional<Models::Main::ServerInfo> &serverInfo() const { return m_serverInfo; }
    [[nodiscard]] QVariant serverInfoValue() const { return m_serverInfoValue; }
    [[nodiscard]] QString shinobuStatusText() const { return m_shinobuStatusText; }
    [[nodiscard]] QString shinobuPid() const { return m_shinobuPid; }

    // Takes the server's report again (none when it fails, silently); for a profile run by the companion, also
    // reloads the local server's options from it.
    QCoro::Task<> updateServerInfo();
    // The worker line; " Unknown" without a key, without an answer or for process id 0.
    QCoro::Task<> updateShinobuStatus();
    // Looks at the watched thumbnail job once: finished or failed tells the user so (a failure with the server's
    // reason) and stops watching, gone stops watching (the API layer has said why), anything else keeps it.
    QCoro::Task<> checkThumbnailJob();
    // The settings tab's periodic refresh: the worker, the report and the thumbnail job, one after the other. A
    // refresh asked for while one runs does nothing.
    QCoro::Task<> refresh();
    // What the settings tab runs each time it is shown: the worker, the report and the update check.
    QCoro::Task<> load();
    // Nothing to look for on this platform.
    QCoro::Task<> checkForPackages();

    // Maintenance: one request each, not sent again while it runs. A success is told in a short notification; a
    // failure has been told with its reason by the API layer.
    QCoro::Task<> restartWorker();
    QCoro::Task<> stopWorker();
    QCoro::Task<> rescanContent();
    QCoro::Task<> clearAllNew();
    QCoro::Task<> resetSearch();
    // Asks for a regeneration and watches the job; ignored while a job is watched or the request is on its way.
    QCoro::Task<> regenThumbnails(bool force);
    [[nodiscard]] bool watchingThumbnailJob() const { return m_thumbnailJob.has_value(); }
    [[nodiscard]] QStringList runningCommands() const { return m_running; }
    // The database backup ("database_backup" of type ".json"); none when the request failed.
    QCoro::Task<std::optional<Models::DownloadPayload>> downloadDatabase();
    // Where the user wants a file saved (the view's save dialog), given the suggested name and type; empty for
    // nowhere (cancelled).
    using SaveLocation = std::function<QCoro::Task<QString>(QString name, QString type)>;
    void setSaveLocation(SaveLocation saveLocation) { m_saveLocation = std::move(saveLocation); }
    // Fetches the backup, asks where it goes and writes it there whole, off the UI thread: a failed write leaves
    // nothing at the place and says why in a notification, a saved one says where. Cancelling writes nothing.
    QCoro::Task<> backUpDatabase();

    // Updates

    [[nodiscard]] Services::UpdatesService *updates() const { return m_updates.get(); }
    [[nodiscard]] QString version() const;
    [[nodiscard]] QString minVersion() const { return m_minVersion; }
    [[nodiscard]] QString maxVersion() const { return m_maxVersion; }
    [[nodiscard]] const Models::UpdateChangelog &changelog() const { return m_changelog; }
    [[nodiscard]] QVariantMap changelogValue() const;
    [[nodiscard]] bool showChangelog() const { return m_showChangelog; }
    [[nodiscard]] double updateProgress() const { return m_updateProgress; }
    [[nodiscard]] QString updateMessage() const { return m_updateMessage; }
    [[nodiscard]] QString updateError() const { return m_updateError; }
    [[nodiscard]] bool installUpdateRunning() const { return m_installUpdateRunning; }

    // Release notes and the install button for an update found; the error text and code for a failed check. A
    // check that finds nothing and reports no error shows no error code either.
    QCoro::Task<> checkForUpdates();
    // Installs what the last check found (a success may end the program); a failure's text and code are shown.
    // Ignored while an installation runs.
    QCoro::Task<> installUpdate();

    // A typed address without "http://" or "https://" (exactly so) gets "http://" in front.
    [[nodiscard]] static QString completeAddress(const QString &address);

    QCoro::Task<> addProfile();
    QCoro::Task<> editProfile(std::shared_ptr<Models::ServerProfile> profile);
    QCoro::Task<> removeProfile(std::shared_ptr<Models::ServerProfile> profile);
    // The first-run page's choice: makes it current and connects.
    void continueProfile(std::shared_ptr<Models::ServerProfile> profile);
    // The profiles written to the file the user picked, which then is the profiles file; a failure keeps the
    // old one and says why in a notification. An empty path (the dialog cancelled) does nothing.
    QCoro::Task<> changeProfilesLocation(QString path);
    void resetProfilesLocation();

    QCoro::Task<> refreshCategories();
    QCoro::Task<> clearBookmarkLink();

    // Off the UI thread; a folder that cannot be read or emptied is a notification, and the busy flag comes down
    // on every way out.
    QCoro::Task<> updateThumbnailCacheSize();
    QCoro::Task<> clearThumbnailCache();

    // False when the text is no absolute address or the launch failed.
    QCoro::Task<bool> openLink(QString text);

    // The views' commands; the profile ones take an entry of settingsManager.profiles.
    Q_INVOKABLE void addProfileCommand();
    Q_INVOKABLE void editProfileCommand(QObject *profile);
    Q_INVOKABLE void removeProfileCommand(QObject *profile);
    Q_INVOKABLE void continueProfileCommand(QObject *profile);
    Q_INVOKABLE void changeProfilesLocationCommand(const QString &path);
    Q_INVOKABLE void resetProfilesLocationCommand();
    Q_INVOKABLE void refreshCategoriesCommand();
    Q_INVOKABLE void clearBookmarkLinkCommand();
    Q_INVOKABLE void updateThumbnailCacheSizeCommand();
    Q_INVOKABLE void clearThumbnailCacheCommand();
    Q_INVOKABLE void openLinkCommand(const QString &text);
    Q_INVOKABLE void refreshCommand();
    Q_INVOKABLE void loadCommand();
    Q_INVOKABLE void restartWorkerCommand();
    Q_INVOKABLE void stopWorkerCommand();
    Q_INVOKABLE void rescanContentCommand();
    Q_INVOKABLE void clearAllNewCommand();
    Q_INVOKABLE void resetSearchCommand();
    Q_INVOKABLE void regenThumbnailsCommand(bool force);
    // The backup saved where the user picks (backUpDatabase()).
    Q_INVOKABLE void downloadDatabaseCommand();
    Q_INVOKABLE void checkForUpdatesCommand();
    Q_INVOKABLE void installUpdateCommand();

    static constexpr const char *removeTitleKey = "Settings/Profiles/RemoveDialog/Title";
    static constexpr const char *removePrimaryKey = "Settings/Profiles/RemoveDialog/PrimaryButtonText";
    static constexpr const char *removeCloseKey = "Settings/Profiles/RemoveDialog/CloseButtonText";
    static constexpr const char *removeContentKey = "Settings/Profiles/RemoveDialog/Content";
    static constexpr const char *workerStatusKey = "Settings/Server/WorkerStatus/Text";
    static constexpr const char *workerRunningKey = "Settings/Server/WorkerRunning/Text";
    static constexpr const char *workerStoppedKey = "Settings/Server/WorkerStopped/Text";
    static constexpr const char *workerUnknownKey = "Settings/Server/WorkerUnknown/Text";
    static constexpr const char *notesUnavailableKey = "Settings/Updates/NotesUnavailable";
    static constexpr const char *foundVersionKey = "Settings/Updates/Version/Title";
    static constexpr const char *foundUpdateKey = "Settings/Updates/Found/Title";
    static constexpr const char *updateErrorCodeKey = "Pages/LoadingPage/UpdateErrorCode";
    static constexpr const char *thumbnailsDoneTitle = "Thumbnail generation completed";
    static constexpr const char *thumbnailsFailedTitle = "Thumbnail generation failed";
    static constexpr const char *workerRestartedTitle = "Background worker restarted";
    static constexpr const char *workerStoppedTitle = "Background worker stopped";
    static constexpr const char *rescanStartedTitle = "Content directory rescan started";
    static constexpr const char *searchCacheResetTitle = "Search cache reset";
    static constexpr const char *newClearedTitle = "The \"New\" flag was cleared on all archives";
    static constexpr const char *backupSavedTitle = "Database backup saved";
    static constexpr const char *backupNotSavedTitle = "The database backup was not saved";
    // A success the user only needs to glimpse.
    static constexpr qint32 successDuration = 3000;
    static constexpr const char *profilesNotMovedTitle = "The profiles file was not moved";

Q_SIGNALS:
    void sortByIndexChanged();
    void bookmarkLinkChanged();
    void thumbnailCacheSizeChanged();
    void progressCacheChanged();
    void contentFolderChanged();
    void thumbnailFolderChanged();
    void startServerAutomaticallyChanged();
    void startWithWindowsChanged();
    void forceDebugModeChanged();
    void useWSL2Changed();
    void networkPortChanged();
    void brannockStatusChanged();
    void serverInfoChanged();
    void shinobuStatusTextChanged();
    void shinobuPidChanged();
    void versionRangeChanged();
    void changelogChanged();
    void showChangelogChanged();
    void updateProgressChanged();
    void updateMessageChanged();
    void updateErrorChanged();
    void installUpdateRunningChanged();
    void runningCommandsChanged();

private:
    [[nodiscard]] QString text(const char *key) const;
    // Holds a flag up while an operation runs and lets it down on every way out, unless the page went first. With
    // a signal, both moves are announced.
    Extensions::ScopeGuard holdBusy(bool SettingsPageViewModel::*flag,
                                    void (SettingsPageViewModel::*changed)() = nullptr);
    [[nodiscard]] std::shared_ptr<Models::ServerProfile> listed(QObject *profile) const;
    [[nodiscard]] bool serverKeepsBookmarkLink() const;
    // Stores a text member and announces it, only when it changed.
    void setText(QString SettingsPageViewModel::*member, const QString &value, void (SettingsPageViewModel::*changed)());
    void setServerInfo(std::optional<Models::Main::ServerInfo> info);
    void setBrannockStatus(int status);
    void setChangelog(Models::UpdateChangelog changelog);
    void setShowChangelog(bool show);
    void setUpdateProgress(double progress);
    // The failure of a check or an installation: its message and its code in the error-code text.
    void showUpdateFailure(const Models::UpdateResult &result);
    void clearUpdateFailure();
    void readVersionRange();
    // Asks the category list to redraw the rows of both ids.
    void bookmarkRowsChanged(const QString &before, const QString &after);
    // After a local-server option changed: saved only for a profile that uses the companion.
    void offerSetting(QVariant value, const char *key);
    // A local-server option: stored, announced and handed to the companion; an unchanged value does nothing.
    template<typename T>
    void offerChanged(T SettingsPageViewModel::*member, const T &value, void (SettingsPageViewModel::*changed)(),
                      const char *key)
    {
        if (this->*member == value)
            return;
        this->*member = value;
        Q_EMIT(this->*changed)();
        offerSetting(QVariant::fromValue(value), key);
    }
    QCoro::Task<> measureThumbnailCache();
    static void showThumbnailCacheFailure(const std::exception &error);
    // Shows a category as the bookmark category without telling the server; false when it was shown already.
    bool showBookmarkLink(std::optional<Models::Main::Category> category);
    // The page back on the link the server last confirmed.
    void showConfirmedBookmarkLink();
    QCoro::Task<> updateBookmarkLink(std::optional<Models::Main::Category> category);
    // A change of the link's turn under the lock: the lock is shared with it, since the page may go first.
    struct LinkTurn
    {
        std::shared_ptr<Extensions::AsyncSemaphore> lock;
        Extensions::AsyncSemaphore::Permit permit;
        quint64 request = 0;
    };
    // Asks for a change of the link and waits for its turn; none when a newer change was asked for meanwhile or
    // the page went.
    QCoro::Task<std::optional<LinkTurn>> takeLinkTurn();
    // Counts the command as running until the guard goes.
    Extensions::ScopeGuard holdRunning(const QString &command);
    // One maintenance request through `call` (true: the server did it), then `doneTitle` on success.
    QCoro::Task<> maintain(QString command, QCoro::Task<bool> (*call)(), QString doneTitle);

    std::shared_ptr<Services::SettingsService> m_settings;
    std::shared_ptr<Services::ImagesService> m_images;
    std::shared_ptr<Services::ArchivesService> m_archives;
    std::shared_ptr<Services::PlatformService> m_platform;
    std::shared_ptr<Services::UpdatesService> m_updates;
    std::shared_ptr<Services::ApiService> m_api;
    std::shared_ptr<Services::TabsService> m_tabs;
    std::shared_ptr<Services::IBrannockService> m_brannock;

    QStringList m_sortBy;
    int m_lastSortByIndex = -1;
    Items::CategoryListModel *m_categoryList;
    std::optional<Models::Main::Category> m_bookmarkLink;
    // Bumped by every change of the link asked for; the server is told only the newest.
    quint64 m_linkRequest = 0;
    // Shared with the changes under way, which may end after the page.
    std::shared_ptr<Extensions::AsyncSemaphore> m_linkLock = std::make_shared<Extensions::AsyncSemaphore>(1);
    // Bumped by every refresh; only the newest one fills the list.
    quint64 m_categoriesPass = 0;
    qint64 m_thumbnailCacheSize = 0;
    bool m_progressCache = false;
    QString m_contentFolder;
    QString m_thumbnailFolder;
    bool m_startServerAutomatically = false;
    bool m_startWithWindows = false;
    bool m_forceDebugMode = false;
    bool m_useWSL2 = false;
    int m_networkPort = 0;
    int m_brannockStatus = 0;

    std::optional<Models::Main::ServerInfo> m_serverInfo;
    QVariant m_serverInfoValue;
    // Bumped by every fetch: an older answer that arrives late does not replace a newer one.
    quint64 m_serverInfoPass = 0;
    QString m_shinobuStatusText;
    QString m_shinobuPid;
    quint64 m_shinobuPass = 0;
    bool m_refreshing = false;

    // The regeneration being watched; the watch number tells a later job from an earlier one.
    std::optional<Models::Main::MinionJob> m_thumbnailJob;
    quint64 m_thumbnailWatch = 0;
    QStringList m_running;
    SaveLocation m_saveLocation;

    QString m_minVersion;
    QString m_maxVersion;
    Models::CheckForUpdatesResult m_lastCheck;
    Models::UpdateChangelog m_changelog;
    bool m_showChangelog = false;
    double m_updateProgress = 0;
    QString m_updateMessage;
    QString m_updateError;
    bool m_installUpdateRunning = false;
};

} // namespace Tavrel::Shared::ViewModels
