/*
 * Races a timer against two tokens and, if asked, the caller's destruction, all finishing one
 * promise that the coroutine awaits; nothing tells the awaiting code which came first, so it must
 * check for itself.
 */
#include "Shared/Extensions/CancellablePause.h"

#include <QFuture>
#include <QPromise>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include <memory>

namespace Tavrel::Shared::Extensions {

// The promise is finished by whichever comes first, from whatever thread; finishing it again does nothing.
QCoro::Task<> CancellablePause::wait(std::chrono::milliseconds delay, Http::CancellationToken cancellation,
                                     QPointer<QObject> caller, bool guarded, Http::CancellationToken also)
{
    // Shared, so that each callback keeps the promise alive for as long as it may still run.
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
    const quint64 alsoSubscription = also.subscribe([promise] { promise->finish(); });
    timer.start(delay);

    // If the promise is already finished, as with a guarded caller that was gone at the start,
    // this does not wait for the timer.
    co_await done;

    // Removes the callbacks from tokens that may outlive this pause. For an unguarded pause
    // callerGone is empty, and disconnecting it does nothing.
    cancellation.unsubscribe(subscription);
    also.unsubscribe(alsoSubscription);
    QObject::disconnect(callerGone);
}

} // namespace Tavrel::Shared::Extensions
