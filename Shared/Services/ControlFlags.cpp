#include "Shared/Services/ControlFlags.h"

#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Models/Version.h"

#include <utility>

namespace Tavrel::Shared::Services {

ControlFlags::ControlFlags(ApiKeyCheck hasApiKey, QObject *parent)
    : QObject(parent)
    , m_hasApiKey(std::move(hasApiKey))
{
}

bool ControlFlags::v0940Edit() const
{
    return m_v0940 && m_hasApiKey && m_hasApiKey();
}

void ControlFlags::check(const Models::Main::ServerInfo &info)
{
    const bool v0940 = info.version && Models::Version(0, 9, 40) <= *info.version;
    const bool v0980 = info.version && Models::Version(0, 9, 80) <= *info.version;
    const bool tracksProgress = info.server_tracks_progress;

    // All three are stored before anyone hears of a change, so a handler never sees a half-updated set.
    const bool new0940 = std::exchange(m_v0940, v0940) != v0940;
    const bool new0980 = std::exchange(m_v0980, v0980) != v0980;
    const bool newProgress = std::exchange(m_serverTracksProgress, tracksProgress) != tracksProgress;
    if (newProgress)
        Q_EMIT serverTracksProgressChanged();
    if (new0940)
        Q_EMIT v0940Changed();
    if (new0980)
        Q_EMIT v0980Changed();
    apiKeyMayHaveChanged();
}

void ControlFlags::apiKeyMayHaveChanged()
{
    const bool edit = v0940Edit();
    if (std::exchange(m_lastV0940Edit, edit) != edit)
        Q_EMIT v0940EditChanged();
}

} // namespace Tavrel::Shared::Services
