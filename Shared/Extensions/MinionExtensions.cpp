/*
 * Polls the server for a job's status in a coroutine until the job ends, nobody wants the answer
 * any more, or the time is up. Each round checks the stop conditions, asks for the status, checks
 * them again because they may have changed during the request, and then pauses.
 */
#include "Shared/Extensions/MinionExtensions.h"

#include "Shared/ApiLogging.h"
#include "Shared/Extensions/CancellablePause.h"
#include "Shared/Providers/ServerProvider.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace Tavrel::Shared::Extensions {

QCoro::Task<bool> MinionExtensions::waitForMinionJob(Models::Main::MinionJob job, Http::CancellationToken cancellation,
                                                     QObject *caller)
{
    return waitForMinionJob(std::move(job), std::move(cancellation), caller, WaitLimits{});
}

QCoro::Task<bool> MinionExtensions::waitForMinionJob(Models::Main::MinionJob job, Http::CancellationToken cancellation,
                                                     QObject *caller, WaitLimits limits)
{
    using Clock = std::chrono::steady_clock;
    const QPointer<QObject> guard(caller);
    // A null guard alone cannot tell a destroyed caller from one that was never given.
    const bool guarded = caller != nullptr;
    // The program's end stops the wait too: a card's thumbnail must not hold the services for ten minutes more.
    const Http::CancellationToken stopping = ViewModels::DetachedCommand::stopping();
    const auto gone = [&] { return cancellation.isCancelled() || stopping.isCancelled() || (guarded && !guard); };
    const Clock::time_point deadline = Clock::now() + limits.giveUpAfter;

    while (true) {
        if (gone())
            co_return false;
        const std::optional<Models::Main::MinionStatus> status =
            co_await Providers::ServerProvider::getMinionStatus(job.job, cancellation);
        if (gone() || !status || status->state.isEmpty())
            co_return false;
        if (status->state == QLatin1String("finished"))
            co_return true;
        if (status->state == QLatin1String("failed"))
            co_return false;

        // Looked at only after a status has arrived, so even a limit of zero asks once.
        const Clock::duration left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            qCWarning(lcApi) << "gave up waiting for server job" << job.job << "still" << status->state;
            co_return false;
        }
        // The last pause is cut to the time left: with 40 ms to go and a 100 ms interval it waits
        // 40 ms, then polls once more. Rounding up turns 0.4 ms into 1 ms instead of a pause of
        // zero.
        const auto wait = std::min(limits.pollInterval, std::chrono::ceil<std::chrono::milliseconds>(left));
        co_await CancellablePause::wait(wait, cancellation, guard, guarded, stopping);
    }
}

} // namespace Tavrel::Shared::Extensions
