#pragma once

#include "Shared/Models/CheckForUpdatesResult.h"
#include "Shared/Models/UpdateResult.h"
#include "Shared/Models/Version.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace Tavrel::Shared::Services {

class ISettingsStorageService;
class PlatformService;

// The program's update service: the range of server versions this client supports, and the platform's own
// check for a newer program with its download and installation.
//
// The range starts as 0.9.10 to 0.9.81 in every run; readVersion() takes the range that an earlier run stored
// in the local settings "MinVersion" and "MaxVersion". (The update web service's range and release-notes calls
// come with the REST client.) Used on the UI thread.
class UpdatesService
{
public:
    using ProgressSink = std::function<void(double)>;

    UpdatesService(std::shared_ptr<PlatformService> platform, std::shared_ptr<ISettingsStorageService> settings);
    virtual ~UpdatesService();

    UpdatesService(const UpdatesService &) = delete;
    UpdatesService &operator=(const UpdatesService &) = delete;

    // Result true when a newer program exists; a failure comes back in errorCode and errorMessage.
    virtual QCoro::Task<Models::CheckForUpdatesResult> checkForUpdates() = 0;
    // Downloads and installs the update that the check found, reporting fractions from 0 to 1. On success an
    // implementation may end the running program.
    virtual QCoro::Task<Models::UpdateResult> downloadAndInstall(ProgressSink progress,
                                                                 Models::CheckForUpdatesResult update) = 0;
    // Whether the connect flow may check and install by itself at start.
    [[nodiscard]] virtual bool canAutoUpdate() const;

    // Reloads the range from the local settings. A stored text that is not a version keeps the current bound.
    void readVersion();

    [[nodiscard]] Models::Version minVersion() const { return m_minVersion; }
    [[nodiscard]] Models::Version maxVersion() const { return m_maxVersion; }

protected:
    [[nodiscard]] const std::shared_ptr<PlatformService> &platform() const { return m_platform; }
    [[nodiscard]] const std::shared_ptr<ISettingsStorageService> &settings() const { return m_settings; }

private:
    std::shared_ptr<PlatformService> m_platform;
    std::shared_ptr<ISettingsStorageService> m_settings;
    Models::Version m_minVersion;
    Models::Version m_maxVersion;
};

} // namespace Tavrel::Shared::Services
