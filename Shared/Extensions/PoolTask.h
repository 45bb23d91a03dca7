#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#if defined(__SANITIZE_THREAD__)
#include <functional>
#include <mutex>
#include <tuple>
#include <type_traits>
#endif
#include <utility>

namespace Tavrel::Shared::Extensions {

// QtConcurrent::run, the same future back, by default on the program's own work pool. Qt's global pool is left
// to Qt: Qt 6.4's raster painter and image conversions split a large fill or conversion into parts on it and wait
// for them on the calling thread, so a global pool busy with the program's decodes held the UI thread's drawing
// until a decode ended.
//
// Qt hands the task to a pooled thread inside its own libraries, which ThreadSanitizer cannot see (Qt is not built
// with it), and the pooled thread moves the function and its arguments out of the task before any code of ours
// runs. So under it the function and the arguments travel sealed: every move of the seal takes a mutex before it
// reads the moved-from side, and the last move on the caller's thread releases it before Qt posts the task.
// Otherwise this is QtConcurrent::run itself.
class PoolTask
{
public:
    PoolTask() = delete;

    template<typename Function, typename... Arguments>
    static auto run(QThreadPool *pool, Function &&function, Arguments &&...arguments)
    {
#if defined(__SANITIZE_THREAD__)
        using Work = std::tuple<std::decay_t<Function>, std::decay_t<Arguments>...>;
        return QtConcurrent::run(
            pool, [](auto &&work) { return work.call(); },
            Sealed<Work>(Work(std::forward<Function>(function), std::forward<Arguments>(arguments)...)));
#else
        return QtConcurrent::run(pool, std::forward<Function>(function), std::forward<Arguments>(arguments)...);
#endif
    }

    // On the program's work pool.
    template<typename Function, typename... Arguments>
    static auto run(Function &&function, Arguments &&...arguments)
    {
        return run(workPool(), std::forward<Function>(function), std::forward<Arguments>(arguments)...);
    }

    // The pool of the program's own work, as many threads as Qt's global one. The application's end waits for
    // it as Qt's does for its own; null once the process is being torn down.
    static QThreadPool *workPool();

private:
#if defined(__SANITIZE_THREAD__)
    static std::mutex &mutex()
    {
        static std::mutex moving;
        return moving;
    }

    template<typename Work>
    class Sealed
    {
    public:
        explicit Sealed(Work work)
            : m_work(std::move(work))
        {}

        Sealed(Sealed &&other)
            : Sealed(std::unique_lock(mutex()), std::move(other))
        {}

        Sealed(const Sealed &) = delete;
        Sealed &operator=(const Sealed &) = delete;
        Sealed &operator=(Sealed &&) = delete;
        ~Sealed() = default;

        // The arguments as lvalues, as QtConcurrent passes them.
        auto call()
        {
            return std::apply([](auto &function, auto &...arguments) { return std::invoke(function, arguments...); },
                              m_work);
        }

    private:
        // The lock is held until the moved-from side has been read.
        Sealed(std::unique_lock<std::mutex> moving, Sealed &&other)
            : m_work(std::move(other.m_work))
        {
            moving.unlock();
        }

        Work m_work;
    };
#endif
};

} // namespace Tavrel::Shared::Extensions
