#pragma once

#include "Shared/Http/CancellationToken.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <utility>

namespace Tavrel::Shared::Extensions {

// One lock per key, awaited instead of blocking: whoever holds a key runs alone for that key, while other keys
// go on freely. Waiters of a key are served strictly in arrival order; release hands the key straight to the
// oldest one. A key's bookkeeping exists only while someone holds or waits for it.
//
// Acquiring first blocks the calling thread for up to `blockingWait` (a holder on another thread is often done
// by then, and a short block is cheaper than a suspension), then waits asynchronously. The block is skipped
// when the holder took the key on the same thread, since it cannot release while that thread is blocked. A
// suspended waiter resumes through its own thread's event loop when that thread runs one (never inside the
// releasing call), otherwise on the releasing thread.
//
// Thread-safe. A Releaser may outlive the lock: releasing still hands the key to the next waiter.
class KeyedAsyncLock
{
public:
    struct Options
    {
        // Keys that fit before the bookkeeping grows.
        qsizetype initialCapacity = 1024;
        std::chrono::milliseconds blockingWait{0};
    };

    // The state the lock and its Releasers share; defined with the lock.
    struct State;

    class Releaser
    {
    public:
        Releaser() = default;
        Releaser(Releaser &&other) noexcept;
        Releaser &operator=(Releaser &&other) noexcept;
        Releaser(const Releaser &) = delete;
        Releaser &operator=(const Releaser &) = delete;
        ~Releaser() { release(); }

        // Gives the key back (to its oldest waiter when there is one); does nothing the second time.
        void release();
        [[nodiscard]] bool holds() const { return m_holds; }
        explicit operator bool() const { return m_holds; }
        [[nodiscard]] const QString &key() const { return m_key; }

    private:
        friend class KeyedAsyncLock;
        Releaser(std::shared_ptr<State> lock, QString key);

        std::shared_ptr<State> m_lock;
        QString m_key;
        bool m_holds = false;
    };

    KeyedAsyncLock();
    explicit KeyedAsyncLock(Options options);
    ~KeyedAsyncLock();
    KeyedAsyncLock(const KeyedAsyncLock &) = delete;
    KeyedAsyncLock &operator=(const KeyedAsyncLock &) = delete;

    // Holds the key once the Releaser comes back. A cancelled token (before or while waiting, or by the time
    // the waiter resumes) gives a Releaser that holds nothing, and leaves the line without disturbing it.
    [[nodiscard]] QCoro::Task<Releaser> lock(QString key, Http::CancellationToken cancellation = {});
    // Takes the key when it is free at once; never waits.
    [[nodiscard]] Releaser tryLock(const QString &key);

    [[nodiscard]] bool isLocked(const QString &key) const;
    // Keys held or waited for.
    [[nodiscard]] qsizetype keyCount() const;
    [[nodiscard]] qsizetype waiterCount(const QString &key) const;

private:
    class Awaiter;
    std::shared_ptr<State> m_state;
};

} // namespace Tavrel::Shared::Extensions
