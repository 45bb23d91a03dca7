#pragma once

#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/IService.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>

namespace Tavrel::Shared::Services {

class IFilesService;
class ISettingsStorageService;
class PlatformService;

// The user's preferences and server profiles. What is here so far: the profile list and the current profile,
// whose UID the local settings keep under "ProfileUID" so that the next start picks it again.
class SettingsService : public QObject, public IService
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::Models::ServerProfile *profile READ profileObject NOTIFY profileChanged)

public:
    SettingsService(std::shared_ptr<ISettingsStorageService> storage, std::shared_ptr<IFilesService> files,
                    std::shared_ptr<PlatformService> platform, QObject *parent = nullptr);
    ~SettingsService() override;

    [[nodiscard]] static QString profileUidKey() { return QStringLiteral("ProfileUID"); }

    // Makes current the profile whose UID the settings name (none when no profile has it).
    QCoro::Task<> init() override;

    [[nodiscard]] QList<std::shared_ptr<Models::ServerProfile>> profiles() const;

    // The current profile, or none. Safe to read from any thread.
    [[nodiscard]] std::shared_ptr<Models::ServerProfile> profile() const;
    [[nodiscard]] Models::ServerProfile *profileObject() const { return profile().get(); }
    // Stores the profile's UID (unless it is none), then makes it current; notifies only when another profile
    // (another UID) becomes current. UI thread.
    void setProfile(std::shared_ptr<Models::ServerProfile> profile);

    // Asks for the throttled save of the profiles file (after a change of bookmarks, pairs, the cache time stamp
    // or the synchronisation flag). Any thread.
    void requestProfileSave();
    // "UseIncrementalCaching" (roamed, default off): the archive index grows by lookups instead of a full fetch.
    [[nodiscard]] bool useIncrementalCaching() const;

Q_SIGNALS:
    void profileChanged();

private:
    std::shared_ptr<ISettingsStorageService> m_storage;
    std::shared_ptr<IFilesService> m_files;
    std::shared_ptr<PlatformService> m_platform;
    // UI thread; the archive cache's workers only read the current profile.
    QList<std::shared_ptr<Models::ServerProfile>> m_profiles;
    mutable QMutex m_profileMutex;
    std::shared_ptr<Models::ServerProfile> m_profile;
};

} // namespace Tavrel::Shared::Services
