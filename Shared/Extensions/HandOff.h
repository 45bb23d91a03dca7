#pragma once

#include <QMetaObject>
#include <QObject>

#include <future>
#include <mutex>
#include <utility>

namespace Tavrel::Shared::Extensions {

// QMetaObject::invokeMethod of `work` on the thread `context` lives on, queued, or blocking until the work has
// run there. Qt orders the two threads inside its own libraries, which ThreadSanitizer cannot see (Qt is not
// built with it), so under it the call is also ordered through primitives it follows: a mutex held while the
// call is made and posted, taken by the work before it reads anything, and a future for the way back.
class HandOff
{
public:
    HandOff() = delete;

    template<typename Work>
    static void invoke(QObject *context, Work &&work, Qt::ConnectionType type = Qt::QueuedConnection)
    {
#if defined(__SANITIZE_THREAD__)
        std::promise<void> done;
        std::future<void> ended = done.get_future();
        const bool blocking = type == Qt::BlockingQueuedConnection;
        {
            std::lock_guard posting(mutex());
            QMetaObject::invokeMethod(
                context,
                [work = std::forward<Work>(work), &done, blocking]() mutable {
                    { std::lock_guard taken(mutex()); }
                    work();
                    if (blocking)
                        done.set_value();
                },
                Qt::QueuedConnection);
        }
        if (blocking)
            ended.wait();
#else
        QMetaObject::invokeMethod(context, std::forward<Work>(work), type);
#endif
    }

private:
#if defined(__SANITIZE_THREAD__)
    static std::mutex &mutex()
    {
        static std::mutex posting;
        return posting;
    }
#endif
};

} // namespace Tavrel::Shared::Extensions
