/*
 * A check delivers a default-constructed result by way of a worker, while an installation fails
 * without starting one. The constructor only hands its arguments to the base.
 */
#include "Shared/Services/StubUpdatesService.h"

#include "Shared/Extensions/PoolTask.h"

#include <qcoro/qcorofuture.h>

namespace Tavrel::Shared::Services {

StubUpdatesService::StubUpdatesService(std::shared_ptr<PlatformService> platform,
                                       std::shared_ptr<ISettingsStorageService> settings,
                                       const QUrl &serviceAddress)
    : UpdatesService(std::move(platform), std::move(settings), serviceAddress)
{
}

QCoro::Task<Models::CheckForUpdatesResult> StubUpdatesService::checkForUpdates()
{
    // Like a real check, the answer comes from a worker, so callers see the same asynchrony.
    QFuture<Models::CheckForUpdatesResult> answer =
        Extensions::PoolTask::run([] { return Models::CheckForUpdatesResult{}; });
    // Suspends until the worker is done, unless it already is, so the caller may hold an
    // unfinished task.
    co_return co_await answer;
}

QCoro::Task<Models::UpdateResult> StubUpdatesService::downloadAndInstall(ProgressSink, Models::CheckForUpdatesResult)
{
    // The progress sink is not called, so the result is the only sign of the end.
    co_return Models::UpdateResult{false, -1, QStringLiteral("Stub")};
}

bool StubUpdatesService::canAutoUpdate() const
{
    return false;
}

} // namespace Tavrel::Shared::Services
