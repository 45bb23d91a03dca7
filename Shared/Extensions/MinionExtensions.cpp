#include "Shared/Extensions/MinionExtensions.h"

#include "Shared/ApiLogging.h"
#include "Shared/Providers/ServerProvider.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace Tavrel::Shared::Extensions {

namespace {

// A pause that ends early when the token is cancelled or the caller goes. The promise is finished by whichever
// comes first, from whatever thread; finishing it again does nothing.
QCoro::Task<> pause(std::chrono::milliseconds delay, Http::CancellationToken cancellation,
                    Http::CancellationToken stopping, QPointer<QObject> caller, bool guarded)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();

    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &timer, [promise] { promise->finish(); });
    QMetaObject::Connection callerGone;
    if (guarded) {
        if (caller)
            callerGone = QObject::connect(caller.data(), &QObject::destroyed, &timer, [promise] { promise->finish(); });
        else
            promise->finish();
    }
    const quint64 subscription = cancellation.subscribe([promise] { promise->finish(); });
    const quint64 stopSubscription = stopping.subscribe([promise] { promise->finish(); });
    timer.start(delay);

    co_await done;

    cancellation.unsubscribe(subscription);
    stopping.unsubscribe(stopSubscription);
    QObject::disconnect(callerGone);
}

} // namespace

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

        const Clock::duration left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            qCWarning(lcApi) << "gave up waiting for server job" << job.job << "still" << status->state;
            co_return false;
        }
        const auto wait = std::min(limits.pollInterval, std::chrono::ceil<std::chrono::milliseconds>(left));
        co_await pause(wait, cancellation, stopping, guard, guarded);
    }
}

} // namespace Tavrel::Shared::Extensions
