#include "Shared/Services/SettingsService.h"

#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/PlatformService.h"

#include <QMutexLocker>

#include <utility>

namespace Tavrel::Shared::Services {

SettingsService::SettingsService(std::shared_ptr<ISettingsStorageService> storage,
                                 std::shared_ptr<IFilesService> files, std::shared_ptr<PlatformService> platform,
                                 QObject *parent)
    : QObject(parent)
    , m_storage(std::move(storage))
    , m_files(std::move(files))
    , m_platform(std::move(platform))
{
}

SettingsService::~SettingsService() = default;

QCoro::Task<> SettingsService::init()
{
    const QString uid = m_storage->getObjectLocal<QString>(profileUidKey());
    if (uid.isNull())
        co_return;
    std::shared_ptr<Models::ServerProfile> current;
    for (const std::shared_ptr<Models::ServerProfile> &candidate : std::as_const(m_profiles)) {
        if (candidate && candidate->uid() == uid) {
            current = candidate;
            break;
        }
    }
    setProfile(std::move(current));
}

QList<std::shared_ptr<Models::ServerProfile>> SettingsService::profiles() const
{
    return m_profiles;
}

std::shared_ptr<Models::ServerProfile> SettingsService::profile() const
{
    QMutexLocker lock(&m_profileMutex);
    return m_profile;
}

void SettingsService::setProfile(std::shared_ptr<Models::ServerProfile> profile)
{
    if (profile)
        m_storage->storeObjectLocal(profileUidKey(), profile->uid());
    {
        QMutexLocker lock(&m_profileMutex);
        const bool same = (!m_profile && !profile) || (m_profile && profile && *m_profile == *profile);
        if (same)
            return;
        m_profile = std::move(profile);
    }
    Q_EMIT profileChanged();
}

void SettingsService::requestProfileSave()
{
    // The profiles file is written by the full settings service.
}

bool SettingsService::useIncrementalCaching() const
{
    return m_storage->getObjectRoamed<bool>(false, QStringLiteral("UseIncrementalCaching"));
}

} // namespace Tavrel::Shared::Services
