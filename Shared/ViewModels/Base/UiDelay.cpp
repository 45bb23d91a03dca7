/*
 * Provides the real pause: a single-shot timer awaited by a coroutine, which the stop token from
 * DetachedCommand can end early.
 */
#include "Shared/ViewModels/Base/UiDelay.h"

#include "Shared/ViewModels/Base/DetachedCommand.h"

#include <QMetaObject>
#include <QTimer>
#include <qcoro/qcorotimer.h>

namespace Tavrel::Shared::ViewModels {

namespace {

QCoro::Task<> pause(std::chrono::milliseconds delay)
{
    const Http::CancellationToken stopping = DetachedCommand::stopping();
    if (stopping.isCancelled())
        throw DetachedCommand::Stopped();
    QTimer timer;
    timer.setSingleShot(true);
    // The token may be cancelled from any thread; the timer is ended on its own.
    const quint64 subscription = stopping.subscribe(
        [&timer] { QMetaObject::invokeMethod(&timer, [&timer] { timer.start(0); }, Qt::QueuedConnection); });
    // Started only after subscribing, so a later cancellation restarts it with 0 ms.
    timer.start(delay);
    co_await timer;
    // The callback refers to the local timer, so it is withdrawn before the timer goes away.
    stopping.unsubscribe(subscription);
    if (stopping.isCancelled())
        throw DetachedCommand::Stopped();
}

} // namespace

UiDelay::Function UiDelay::timer()
{
    return [](std::chrono::milliseconds delay) { return pause(delay); };
}

} // namespace Tavrel::Shared::ViewModels
