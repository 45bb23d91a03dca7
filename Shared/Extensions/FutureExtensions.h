#pragma once

#include <QFuture>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace Tavrel::Shared::Extensions {

class FutureExtensions
{
public:
    FutureExtensions() = delete;

    // Waits for the future and moves its result out of it. A plain co_await copies the result and leaves the
    // original in the future, which the awaiting machinery's watcher keeps until a later turn of the event loop:
    // a worker handed the copy then copies it once more before changing it, and the last reference to a big
    // result (a reply body, a whole index) is dropped there, on the awaiting thread.
    template<typename T>
    static QCoro::Task<T> takeResult(QFuture<T> future)
    {
        {
            const T waited = co_await future;
            Q_UNUSED(waited);
        }
        co_return future.takeResult();
    }
};

} // namespace Tavrel::Shared::Extensions
