#include "Shared/Services/UpdatesService.h"

#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/PlatformService.h"

namespace Tavrel::Shared::Services {

namespace {

Models::Version storedVersion(const ISettingsStorageService &settings, const QString &key, Models::Version current)
{
    const QString text = settings.getObjectLocal<QString>(current.toString(), key);
    return Models::Version::parse(text).value_or(current);
}

} // namespace

UpdatesService::UpdatesService(std::shared_ptr<PlatformService> platform,
                               std::shared_ptr<ISettingsStorageService> settings)
    : m_platform(std::move(platform))
    , m_settings(std::move(settings))
    , m_minVersion(0, 9, 10)
    , m_maxVersion(0, 9, 81)
{
}

UpdatesService::~UpdatesService() = default;

bool UpdatesService::canAutoUpdate() const
{
    return false;
}

void UpdatesService::readVersion()
{
    if (!m_settings)
        return;
    m_minVersion = storedVersion(*m_settings, QStringLiteral("MinVersion"), m_minVersion);
    m_maxVersion = storedVersion(*m_settings, QStringLiteral("MaxVersion"), m_maxVersion);
}

} // namespace Tavrel::Shared::Services
