#pragma once

#include "Shared/Models/Main/Category.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <qcoro/qcorotask.h>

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
class UpdatesService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels {

// Behind the settings tab's pages and the first-run page's profile list. The stored settings are bound on the
// settings service itself (settingsManager); this object adds the profile operations, the default sort, the
// bookmark category and the thumbnail cache. One instance per process, on the UI thread.
//
// The server, maintenance and update members of the server and updates pages are still to come.
class SettingsPageViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::Services::SettingsService *settingsManager READ settingsManager CONSTANT)
    Q_PROPERTY(QStringList sortBy READ sortBy CONSTANT)
    Q_PROPERTY(int sortByIndex READ sortByIndex WRITE setSortByIndex NOTIFY sortByIndexChanged)
    // Each entry a map with "id" and "name".
    Q_PROPERTY(QVariantList categories READ categoryItems NOTIFY categoriesChanged)
    // The bookmark category's id, "" for none; writing an id of the list picks that category.
    Q_PROPERTY(QString bookmarkLinkId READ bookmarkLinkId WRITE setBookmarkLinkId NOTIFY bookmarkLinkChanged)
    Q_PROPERTY(qint64 thumbnailCacheSize READ thumbnailCacheSize NOTIFY thumbnailCacheSizeChanged)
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

    [[nodiscard]] const QList<Models::Main::Category> &categories() const { return m_categories; }
    [[nodiscard]] QVariantList categoryItems() const;
    [[nodiscard]] std::optional<Models::Main::Category> bookmarkLink() const { return m_bookmarkLink; }
    // A different category is kept and the server told in the background (see updateBookmarkLink()).
    void setBookmarkLink(std::optional<Models::Main::Category> category);
    [[nodiscard]] QString bookmarkLinkId() const { return m_bookmarkLink ? m_bookmarkLink->id : QString(); }
    void setBookmarkLinkId(const QString &id);

    [[nodiscard]] qint64 thumbnailCacheSize() const { return m_thumbnailCacheSize; }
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

    // A typed address without "http://" or "https://" (exactly so) gets "http://" in front.
    [[nodiscard]] static QString completeAddress(const QString &address);

    QCoro::Task<> addProfile();
    QCoro::Task<> editProfile(std::shared_ptr<Models::ServerProfile> profile);
    QCoro::Task<> removeProfile(std::shared_ptr<Models::ServerProfile> profile);
    // The first-run page's choice: makes it current and connects.
    void continueProfile(std::shared_ptr<Models::ServerProfile> profile);
    void changeProfilesLocation();
    void resetProfilesLocation();

    QCoro::Task<> refreshCategories();
    QCoro::Task<> clearBookmarkLink();

    // Raise what the thumbnail cache's folder walk raises, with the busy flag cleared.
    QCoro::Task<> updateThumbnailCacheSize();
    QCoro::Task<> clearThumbnailCache();

    // False when the text is no absolute address or the launch failed.
    QCoro::Task<bool> openLink(QString text);

    // The views' commands; the profile ones take an entry of settingsManager.profiles.
    Q_INVOKABLE void addProfileCommand();
    Q_INVOKABLE void editProfileCommand(QObject *profile);
    Q_INVOKABLE void removeProfileCommand(QObject *profile);
    Q_INVOKABLE void continueProfileCommand(QObject *profile);
    Q_INVOKABLE void changeProfilesLocationCommand();
    Q_INVOKABLE void resetProfilesLocationCommand();
    Q_INVOKABLE void refreshCategoriesCommand();
    Q_INVOKABLE void clearBookmarkLinkCommand();
    Q_INVOKABLE void updateThumbnailCacheSizeCommand();
    Q_INVOKABLE void clearThumbnailCacheCommand();
    Q_INVOKABLE void openLinkCommand(const QString &text);

    static constexpr const char *removeTitleKey = "Settings/Profiles/RemoveDialog/Title";
    static constexpr const char *removePrimaryKey = "Settings/Profiles/RemoveDialog/PrimaryButtonText";
    static constexpr const char *removeCloseKey = "Settings/Profiles/RemoveDialog/CloseButtonText";
    static constexpr const char *removeContentKey = "Settings/Profiles/RemoveDialog/Content";

Q_SIGNALS:
    void sortByIndexChanged();
    void categoriesChanged();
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

private:
    [[nodiscard]] std::shared_ptr<Models::ServerProfile> listed(QObject *profile) const;
    [[nodiscard]] bool serverKeepsBookmarkLink() const;
    void setProgressCache(bool busy);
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
    QCoro::Task<> updateBookmarkLink(std::optional<Models::Main::Category> category);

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
    QList<Models::Main::Category> m_categories;
    std::optional<Models::Main::Category> m_bookmarkLink;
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
};

} // namespace Tavrel::Shared::ViewModels
