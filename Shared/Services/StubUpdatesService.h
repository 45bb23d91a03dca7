#pragma once

#include "Shared/Services/UpdatesService.h"

namespace Tavrel::Shared::Services {

// Never finds an update, and fails every installation with error code -1 and "Stub". The range and the release
// notes are the base's.
class StubUpdatesService : public UpdatesService
{
public:
    StubUpdatesService(std::shared_ptr<PlatformService> platform, std::shared_ptr<ISettingsStorageService> settings,
                       const QUrl &serviceAddress = defaultServiceAddress());

    QCoro::Task<Models::CheckForUpdatesResult> checkForUpdates() override;
    QCoro::Task<Models::UpdateResult> downloadAndInstall(ProgressSink progress,
                                                         Models::CheckForUpdatesResult update) override;
    [[nodiscard]] bool canAutoUpdate() const override;
};

} // namespace Tavrel::Shared::Services
