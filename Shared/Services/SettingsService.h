#pragma once

#include "Shared/Extensions/Throttle.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/IService.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace Tavrel::Shared::Services {

class EventsService;
class IFilesService;
class ISettingsStorageService;
class PlatformService;

// The user's preferences and the server profiles.
//
// Every preference is a property over the settings store: the getter reads the store on every call (with the
// setting's default; a value of the wrong kind gives the default too), the setter stores the value (an
// enumeration as its number), which saves both settings files, and then notifies, even when the value did not
// change. The settings a view shows have a NOTIFY signal; ReadRTL, TwoPages and
// ReaderImageSetBuilder also raise the events service's rebuild of the reader's page pairs, and Theme has the
// platform apply it. Keys are the settings' names ("ReadRTL" for readRtl); the current profile is kept under
// "ProfileUID".
//
// The profile list and the profiles belong to the UI thread: add, modify and remove them there. The list and
// the current profile can be read from any thread. The profiles file is written by a coalescing throttle on
// this object's thread (see requestProfileSave()), through the files service, owner-only.
class SettingsService : public QObject, public IService
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::Models::ServerProfile *profile READ profileObject WRITE setProfileObject NOTIFY
                   profileChanged)
    Q_PROPERTY(QList<QObject *> profiles READ profileObjects NOTIFY profilesChanged)
    Q_PROPERTY(bool profilesAvailable READ profilesAvailable NOTIFY profilesAvailableChanged)
    Q_PROPERTY(bool firstStartup READ firstStartup WRITE setFirstStartup NOTIFY firstStartupChanged)
    Q_PROPERTY(QString profilesPathLocation READ profilesPathLocation NOTIFY profilesPathLocationChanged)
    Q_PROPERTY(int defaultZoom READ defaultZoom WRITE setDefaultZoom NOTIFY defaultZoomChanged)
    Q_PROPERTY(bool readRtl READ readRtl WRITE setReadRtl NOTIFY readRtlChanged)
    Q_PROPERTY(bool twoPages READ twoPages WRITE setTwoPages NOTIFY twoPagesChanged)
    Q_PROPERTY(int keyboardScroll READ keyboardScroll WRITE setKeyboardScroll NOTIFY keyboardScrollChanged)
    Q_PROPERTY(int fitScaleLimit READ fitScaleLimit WRITE setFitScaleLimit NOTIFY fitScaleLimitChanged)
    Q_PROPERTY(Tavrel::Shared::Models::AppTheme theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(bool readerImageSetBuilder READ readerImageSetBuilder WRITE setReaderImageSetBuilder NOTIFY readerImageSetBuilderChanged)
    Q_PROPERTY(bool useReaderBackground READ useReaderBackground WRITE setUseReaderBackground NOTIFY
                   useReaderBackgroundChanged)
    Q_PROPERTY(QString readerBackground READ readerBackground WRITE setReaderBackground NOTIFY readerBackgroundChanged)
    Q_PROPERTY(bool autoUpdate READ autoUpdate WRITE setAutoUpdate NOTIFY autoUpdateChanged)
    Q_PROPERTY(QString updateFeedAddress READ updateFeedAddress WRITE setUpdateFeedAddress)
    Q_PROPERTY(bool crashReporting READ crashReporting WRITE setCrashReporting NOTIFY crashReportingChanged)
    Q_PROPERTY(bool useVerticalTabs READ useVerticalTabs WRITE setUseVerticalTabs NOTIFY useVerticalTabsChanged)
    Q_PROPERTY(Tavrel::Shared::Models::ArchiveStyle archiveStyle READ archiveStyle WRITE setArchiveStyle NOTIFY archiveStyleChanged)
    Q_PROPERTY(bool bookmarkReminder READ bookmarkReminder WRITE setBookmarkReminder NOTIFY bookmarkReminderChanged)
    Q_PROPERTY(Tavrel::Shared::Models::BookmarkReminderMode bookmarkReminderMode READ bookmarkReminderMode WRITE
                   setBookmarkReminderMode NOTIFY bookmarkReminderModeChanged)
    Q_PROPERTY(bool removeBookmark READ removeBookmark WRITE setRemoveBookmark NOTIFY removeBookmarkChanged)
    Q_PROPERTY(bool openBookmarksTab READ openBookmarksTab WRITE setOpenBookmarksTab NOTIFY openBookmarksTabChanged)
    Q_PROPERTY(bool openBookmarksStart READ openBookmarksStart WRITE setOpenBookmarksStart NOTIFY openBookmarksStartChanged)
    Q_PROPERTY(bool openReader READ openReader WRITE setOpenReader NOTIFY openReaderChanged)
    Q_PROPERTY(bool fitToWidth READ fitToWidth WRITE setFitToWidth NOTIFY fitToWidthChanged)
    Q_PROPERTY(bool compactBookmarks READ compactBookmarks WRITE setCompactBookmarks NOTIFY compactBookmarksChanged)
    Q_PROPERTY(bool openCategoriesTab READ openCategoriesTab WRITE setOpenCategoriesTab NOTIFY openCategoriesTabChanged)
    Q_PROPERTY(QString sortByDefault READ sortByDefault WRITE setSortByDefault NOTIFY sortByDefaultChanged)
    Q_PROPERTY(Tavrel::Shared::Models::Order orderByDefault READ orderByDefault WRITE setOrderByDefault NOTIFY orderByDefaultChanged)
    Q_PROPERTY(bool useVisualTags READ useVisualTags WRITE setUseVisualTags NOTIFY useVisualTagsChanged)
    Q_PROPERTY(bool scrollToChangePage READ scrollToChangePage WRITE setScrollToChangePage NOTIFY scrollToChangePageChanged)
    Q_PROPERTY(bool openPrevOrNext READ openPrevOrNext WRITE setOpenPrevOrNext NOTIFY openPrevOrNextChanged)
    Q_PROPERTY(bool autoLogin READ autoLogin WRITE setAutoLogin NOTIFY autoLoginChanged)
    Q_PROPERTY(Tavrel::Shared::Models::TagsPopupLocation tagsPopup READ tagsPopup WRITE setTagsPopup NOTIFY tagsPopupChanged)
    Q_PROPERTY(bool useVerticalReader READ useVerticalReader WRITE setUseVerticalReader NOTIFY useVerticalReaderChanged)
    Q_PROPERTY(bool showMap READ showMap WRITE setShowMap NOTIFY showMapChanged)
    Q_PROPERTY(int maxSuggestedTags READ maxSuggestedTags WRITE setMaxSuggestedTags NOTIFY maxSuggestedTagsChanged)
    Q_PROPERTY(bool showSuggestedTags READ showSuggestedTags WRITE setShowSuggestedTags NOTIFY showSuggestedTagsChanged)
    Q_PROPERTY(bool readerAnimations READ readerAnimations WRITE setReaderAnimations NOTIFY readerAnimationsChanged)
    Q_PROPERTY(bool pageChangeAnimation READ pageChangeAnimation WRITE setPageChangeAnimation NOTIFY
                   pageChangeAnimationChanged)
    Q_PROPERTY(bool useIncrementalCaching READ useIncrementalCaching WRITE setUseIncrementalCaching NOTIFY
                   useIncrementalCachingChanged)
    Q_PROPERTY(Tavrel::Shared::Models::ClearNewMode clearNew READ clearNew WRITE setClearNew NOTIFY clearNewChanged)
    Q_PROPERTY(bool clearOnLastPage READ clearOnLastPage WRITE setClearOnLastPage NOTIFY clearOnLastPageChanged)
    Q_PROPERTY(bool clearMoreThan25 READ clearMoreThan25 WRITE setClearMoreThan25 NOTIFY clearMoreThan25Changed)
    Q_PROPERTY(bool clearAtLeast10 READ clearAtLeast10 WRITE setClearAtLeast10 NOTIFY clearAtLeast10Changed)
    Q_PROPERTY(Tavrel::Shared::Models::SessionMode sessionMode READ sessionMode WRITE setSessionMode NOTIFY
                   sessionModeChanged)
    Q_PROPERTY(bool openPrevOrNextLastPage READ openPrevOrNextLastPage WRITE setOpenPrevOrNextLastPage NOTIFY openPrevOrNextLastPageChanged)

public:
    SettingsService(std::shared_ptr<ISettingsStorageService> storage, std::shared_ptr<IFilesService> files,
                    std::shared_ptr<PlatformService> platform, std::shared_ptr<EventsService> events = nullptr,
                    QObject *parent = nullptr);
    ~SettingsService() override;

    [[nodiscard]] static QString profileUidKey() { return QStringLiteral("ProfileUID"); }
    [[nodiscard]] static QString profilesFileName() { return QStringLiteral("Profiles.json"); }

    // Reads the profiles file, upgrades the settings and the profiles, saves the profiles file once and makes
    // current the profile that "ProfileUID" names. A damaged or unreadable profiles file never stops it: the
    // file is kept aside, the list starts empty and a warning says so. UI thread.
    QCoro::Task<> init() override;

    // Profiles

    // All profiles, in the file's order. Any thread.
    [[nodiscard]] QList<std::shared_ptr<Models::ServerProfile>> profiles() const;
    [[nodiscard]] QList<QObject *> profileObjects() const;
    [[nodiscard]] bool profilesAvailable() const;

    // The current profile, or none. Any thread.
    [[nodiscard]] std::shared_ptr<Models::ServerProfile> profile() const;
    [[nodiscard]] Models::ServerProfile *profileObject() const { return profile().get(); }
    // Stores the profile's UID (unless it is none), then makes it current; notifies only when another profile
    // (another UID) becomes current. UI thread.
    void setProfile(std::shared_ptr<Models::ServerProfile> profile);
    // The same for a profile of the list given by its address (what a view holds); an object that is not in the
    // list changes nothing.
    void setProfileObject(Models::ServerProfile *profile);

    // Appends a new profile (new UID, current version) and saves the profiles file. UI thread.
    std::shared_ptr<Models::ServerProfile> addProfile(const QString &name, const QString &address,
                                                      const QString &apiKey, bool integration);
    // Changes the first profile with the UID, announces a change of all its members and saves the file. Raises
    // KeyNotFoundError, with nothing changed and nothing saved, when no profile has the UID. UI thread.
    void modifyProfile(const QString &uid, const QString &name, const QString &address, const QString &apiKey,
                       bool integration);
    // Takes the first profile with the UID out of the list, saves the file and deletes the profile's own
    // metadata cache folder and session files; false when no profile has the UID. What cannot be deleted is
    // reported in a warning, never raised. The current profile stays as it is. UI thread.
    bool removeProfile(const QString &uid);

    // The throttled save of the profiles file. Invoke it (or requestProfileSave()) after changing bookmarks,
    // pairs, the cache time stamp or the synchronisation flag.
    [[nodiscard]] const Extensions::Throttle &saveProfiles() const { return m_saveProfiles; }
    // Asks for a save of the profiles file. Any thread: a request while a save is being prepared or written
    // makes one more save follow it, which writes the list as it is then; writes never overlap. Requests
    // before init() has read the file are ignored, so an early request can never overwrite it.
    void requestProfileSave();
    // Completes when no save is under way or asked for. UI thread.
    QCoro::Task<> flushProfileSave();

    // True until the first connection starts or the user continues from the first-run page; memory only.
    [[nodiscard]] bool firstStartup() const { return m_firstStartup; }
    void setFirstStartup(bool firstStartup);

    // The profiles file: the stored absolute path, else "Profiles.json" in the roaming folder.
    [[nodiscard]] QString profilesPathLocation() const;
    // Forgets a stored path that differs from the default one (the profiles are neither moved nor reloaded).
    Q_INVOKABLE void resetProfilesLocation();
    // Writes the profiles as they are now to `path` (whole, owner-only), and only then makes it the profiles file.
    // The error text, empty on success; on failure the old file stays in use, untouched.
    QCoro::Task<QString> moveProfilesTo(QString path);

    // Settings

    // Versions of the two dictionaries; written by the upgrade.
    [[nodiscard]] int settingsVersionLocal() const;
    void setSettingsVersionLocal(int value);
    [[nodiscard]] int settingsVersionRoamed() const;
    void setSettingsVersionRoamed(int value);

    [[nodiscard]] int defaultZoom() const;
    void setDefaultZoom(int value);
    [[nodiscard]] bool readRtl() const;
    void setReadRtl(bool value);
    [[nodiscard]] bool twoPages() const;
    void setTwoPages(bool value);
    [[nodiscard]] int keyboardScroll() const;
    void setKeyboardScroll(int value);
    [[nodiscard]] int fitScaleLimit() const;
    void setFitScaleLimit(int value);
    [[nodiscard]] Models::AppTheme theme() const;
    void setTheme(Models::AppTheme value);
    [[nodiscard]] bool readerImageSetBuilder() const;
    void setReaderImageSetBuilder(bool value);
    [[nodiscard]] bool useReaderBackground() const;
    void setUseReaderBackground(bool value);
    [[nodiscard]] QString readerBackground() const;
    void setReaderBackground(const QString &value);
    [[nodiscard]] bool autoUpdate() const;
    void setAutoUpdate(bool value);
    // The nightly update feed's base address; empty (no feed: nothing is asked) unless set.
    [[nodiscard]] QString updateFeedAddress() const;
    void setUpdateFeedAddress(const QString &value);
    [[nodiscard]] bool crashReporting() const;
    void setCrashReporting(bool value);
    [[nodiscard]] bool useVerticalTabs() const;
    void setUseVerticalTabs(bool value);
    [[nodiscard]] Models::ArchiveStyle archiveStyle() const;
    void setArchiveStyle(Models::ArchiveStyle value);
    [[nodiscard]] bool bookmarkReminder() const;
    void setBookmarkReminder(bool value);
    [[nodiscard]] Models::BookmarkReminderMode bookmarkReminderMode() const;
    void setBookmarkReminderMode(Models::BookmarkReminderMode value);
    [[nodiscard]] bool removeBookmark() const;
    void setRemoveBookmark(bool value);
    [[nodiscard]] bool openBookmarksTab() const;
    void setOpenBookmarksTab(bool value);
    [[nodiscard]] bool openBookmarksStart() const;
    void setOpenBookmarksStart(bool value);
    [[nodiscard]] bool openReader() const;
    void setOpenReader(bool value);
    [[nodiscard]] bool fitToWidth() const;
    void setFitToWidth(bool value);
    [[nodiscard]] bool compactBookmarks() const;
    void setCompactBookmarks(bool value);
    [[nodiscard]] bool openCategoriesTab() const;
    void setOpenCategoriesTab(bool value);
    [[nodiscard]] QString sortByDefault() const;
    void setSortByDefault(const QString &value);
    [[nodiscard]] Models::Order orderByDefault() const;
    void setOrderByDefault(Models::Order value);
    [[nodiscard]] bool useVisualTags() const;
    void setUseVisualTags(bool value);
    [[nodiscard]] bool scrollToChangePage() const;
    void setScrollToChangePage(bool value);
    [[nodiscard]] bool openPrevOrNext() const;
    void setOpenPrevOrNext(bool value);
    [[nodiscard]] bool autoLogin() const;
    void setAutoLogin(bool value);
    [[nodiscard]] Models::TagsPopupLocation tagsPopup() const;
    void setTagsPopup(Models::TagsPopupLocation value);
    [[nodiscard]] bool useVerticalReader() const;
    void setUseVerticalReader(bool value);
    [[nodiscard]] bool showMap() const;
    void setShowMap(bool value);
    [[nodiscard]] int maxSuggestedTags() const;
    void setMaxSuggestedTags(int value);
    [[nodiscard]] bool showSuggestedTags() const;
    void setShowSuggestedTags(bool value);
    [[nodiscard]] bool readerAnimations() const;
    void setReaderAnimations(bool value);
    [[nodiscard]] bool pageChangeAnimation() const;
    void setPageChangeAnimation(bool value);
    [[nodiscard]] bool useIncrementalCaching() const;
    void setUseIncrementalCaching(bool value);
    [[nodiscard]] Models::ClearNewMode clearNew() const;
    void setClearNew(Models::ClearNewMode value);
    [[nodiscard]] bool clearOnLastPage() const;
    void setClearOnLastPage(bool value);
    [[nodiscard]] bool clearMoreThan25() const;
    void setClearMoreThan25(bool value);
    [[nodiscard]] bool clearAtLeast10() const;
    void setClearAtLeast10(bool value);
    [[nodiscard]] Models::SessionMode sessionMode() const;
    void setSessionMode(Models::SessionMode value);
    [[nodiscard]] bool openPrevOrNextLastPage() const;
    void setOpenPrevOrNextLastPage(bool value);

Q_SIGNALS:
    void profileChanged();
    // The list gained or lost a profile, or was read anew.
    void profilesChanged();
    void profilesAvailableChanged();
    void firstStartupChanged();
    void profilesPathLocationChanged();
    void defaultZoomChanged();
    void twoPagesChanged();
    void fitScaleLimitChanged();
    void useReaderBackgroundChanged();
    void bookmarkReminderChanged();
    void fitToWidthChanged();
    void openPrevOrNextChanged();
    void useVerticalReaderChanged();
    void maxSuggestedTagsChanged();
    void showSuggestedTagsChanged();
    void readerAnimationsChanged();
    void pageChangeAnimationChanged();
    void useIncrementalCachingChanged();
    void clearNewChanged();
    void autoLoginChanged();
    void sessionModeChanged();
    void readRtlChanged();
    void keyboardScrollChanged();
    void themeChanged();
    void readerImageSetBuilderChanged();
    void readerBackgroundChanged();
    void autoUpdateChanged();
    void crashReportingChanged();
    void useVerticalTabsChanged();
    void archiveStyleChanged();
    void bookmarkReminderModeChanged();
    void removeBookmarkChanged();
    void openBookmarksTabChanged();
    void openBookmarksStartChanged();
    void openReaderChanged();
    void compactBookmarksChanged();
    void openCategoriesTabChanged();
    void sortByDefaultChanged();
    void orderByDefaultChanged();
    void useVisualTagsChanged();
    void scrollToChangePageChanged();
    void tagsPopupChanged();
    void showMapChanged();
    void clearOnLastPageChanged();
    void clearMoreThan25Changed();
    void clearAtLeast10Changed();
    void openPrevOrNextLastPageChanged();

private:
    using ProfileList = QList<std::shared_ptr<Models::ServerProfile>>;

    [[nodiscard]] QString defaultProfilesPath() const;
    void upgradeSettings();
    void upgradeLocalSettings();
    void upgradeRoamedSettings();
    void readLegacyProfiles();
    void upgradeProfiles();
    void replaceProfiles(ProfileList profiles);
    void afterProfileListChange(const ProfileList &removed);
    [[nodiscard]] QStringList deleteProfileFiles(const QString &uid) const;
    // A failed save is an error notification (once until a save succeeds again); the old file stays.
    QCoro::Task<> saveProfilesNow();
    void raiseRebuildReaderImagesSet();

    std::shared_ptr<ISettingsStorageService> m_storage;
    std::shared_ptr<IFilesService> m_files;
    std::shared_ptr<PlatformService> m_platform;
    std::shared_ptr<EventsService> m_events;

    // Changed on the UI thread; the lock lets other threads read.
    mutable QMutex m_profilesMutex;
    ProfileList m_profiles;
    mutable QMutex m_profileMutex;
    std::shared_ptr<Models::ServerProfile> m_profile;

    bool m_firstStartup = true;
    // Set once init() has read the profiles file; saves wait for it.
    std::atomic<bool> m_profilesLoaded{false};
    // The profiles file could be neither read nor kept aside: nothing is written over it in this run.
    bool m_profilesFileHeld = false;
    // Whether the last profile save failed, and so was told.
    bool m_profileSaveFailed = false;
    Extensions::Throttle m_saveProfiles;
};

} // namespace Tavrel::Shared::Services
