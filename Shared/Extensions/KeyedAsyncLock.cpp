/*
 * Gives each key to one holder at a time and queues the rest, in a map whose entry exists exactly
 * while the key is held. lock() awaits an Awaiter: await_ready() takes a free key or joins the
 * queue and may block for a while, await_suspend() parks the coroutine, and await_resume() reports
 * whether the key was granted. release() and cancel() decide a waiter's phase under the mutex,
 * then either notify its thread or resume its coroutine after unlocking. A grant passes the key on
 * without its entry leaving the map, so no newcomer can slip in between.
 */
#include "Shared/Extensions/KeyedAsyncLock.h"

#include "Shared/Extensions/HandOff.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <mutex>

namespace Tavrel::Shared::Extensions {

struct KeyedAsyncLock::State
{
    // A waiter leaves Waiting once and the other two phases are final: when a grant and a
    // cancellation race, the first to get the mutex wins.
    enum class Phase { Waiting, Granted, Cancelled };

    struct Waiter
    {
        Phase phase = Phase::Waiting;
        QThread *thread = nullptr; // identity only
        std::condition_variable decided;
        // Set once the waiter has suspended.
        std::coroutine_handle<> handle;
        QPointer<QThread> resumeThread;
        bool resumeThroughEventLoop = false;
    };

    struct Entry
    {
        QThread *holderThread = nullptr; // identity only
        std::deque<std::shared_ptr<Waiter>> waiters;
    };

    explicit State(const Options &options) : blockingWait(options.blockingWait)
    {
        entries.reserve(qMax<qsizetype>(options.initialCapacity, 0));
    }

    const std::chrono::milliseconds blockingWait;
    std::mutex mutex;
    QHash<QString, Entry> entries;

    // Under the mutex.
    bool take(const QString &key, QThread *thread)
    {
        // An entry without waiters still means the key is held, even by the calling thread: the
        // lock is not recursive.
        if (entries.contains(key))
            return false;
        entries.insert(key, Entry{thread, {}});
        return true;
    }

    void release(const QString &key)
    {
        std::shared_ptr<Waiter> next;
        {
            std::lock_guard lock(mutex);
            const auto found = entries.find(key);
            if (found == entries.end())
                return;
            if (found->waiters.empty()) {
                entries.erase(found);
                return;
            }
            // With A holding and B and C waiting, this takes B out and makes it the holder while C
            // stays queued. The local pointer keeps B's waiter alive once it has left the queue.
            next = found->waiters.front();
            found->waiters.pop_front();
            found->holderThread = next->thread;
            next->phase = Phase::Granted;
            // Without a handle the waiter has not suspended yet. It sees the new phase when its
            // blocking wait ends or when await_suspend() checks, so there is nothing to resume.
            if (!next->handle) {
                next->decided.notify_all();
                return;
            }
        }
        resume(*next);
    }

    void cancel(const QString &key, const std::shared_ptr<Waiter> &waiter)
    {
        {
            std::lock_guard lock(mutex);
            // A grant that came first stands; lock() then finds the token cancelled and gives the
            // key back itself.
            if (waiter->phase != Phase::Waiting)
                return;
            const auto found = entries.find(key);
            if (found != entries.end())
                std::erase(found->waiters, waiter);
            waiter->phase = Phase::Cancelled;
            if (!waiter->handle) {
                waiter->decided.notify_all();
                return;
            }
        }
        resume(*waiter);
    }

    // Must be called without the mutex: a direct resumption runs the coroutine right here, and it
    // may well lock or release a key again. That is also the fallback when the waiter's thread
    // object or its dispatcher is gone.
    static void resume(const Waiter &waiter)
    {
        const std::coroutine_handle<> handle = waiter.handle;
        if (waiter.resumeThroughEventLoop && waiter.resumeThread) {
            if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(waiter.resumeThread)) {
                HandOff::invoke(dispatcher, [handle] { handle.resume(); });
                return;
            }
        }
        handle.resume();
    }
};

// Lives in the coroutine frame of lock(). m_waiter stays null when the caller never had to queue.
class KeyedAsyncLock::Awaiter
{
public:
    Awaiter(std::shared_ptr<State> state, QString key, Http::CancellationToken cancellation)
        : m_state(std::move(state)), m_key(std::move(key)), m_cancellation(std::move(cancellation))
    {
    }

    // True means no suspension is needed: the token was cancelled, the key was free, or the wait
    // was decided before this returned.
    bool await_ready()
    {
        if (m_cancellation.isCancelled())
            return true;
        QThread *const thread = QThread::currentThread();
        std::unique_lock lock(m_state->mutex);
        if (m_state->take(m_key, thread)) {
            m_taken = true;
            return true;
        }
        auto &entry = m_state->entries[m_key];
        m_waiter = std::make_shared<State::Waiter>();
        m_waiter->thread = thread;
        entry.waiters.push_back(m_waiter);
        // Worked out before unlocking, since the entry reference points into the hash and another
        // thread may change that once the mutex is free.
        const bool block = m_state->blockingWait.count() > 0 && entry.holderThread != thread;
        lock.unlock();

        const std::weak_ptr<State> weakState = m_state;
        const std::weak_ptr<State::Waiter> weakWaiter = m_waiter;
        // Subscribed with the mutex free because the callback locks it in cancel(). The weak
        // pointers keep the token from extending the life of the state or the waiter.
        m_subscription = m_cancellation.subscribe([weakState, weakWaiter, key = m_key] {
            const auto state = weakState.lock();
            const auto waiter = weakWaiter.lock();
            if (state && waiter)
                state->cancel(key, waiter);
        });

        lock.lock();
        if (block) {
            // The predicate is tested before sleeping, so a decision made since the unlock is not
            // missed. With a blockingWait of 20 ms, a release after 5 ms ends the wait at once
            // without a suspension; with no release, the coroutine suspends after 20 ms.
            m_waiter->decided.wait_for(lock, m_state->blockingWait,
                                       [this] { return m_waiter->phase != State::Phase::Waiting; });
        }
        return m_waiter->phase != State::Phase::Waiting;
    }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        QThread *const thread = QThread::currentThread();
        // Threads of a pool have a dispatcher but nobody runs it; only a thread inside an event loop (or the
        // application's own, whose loop is about to run) can be trusted to pick the resumption up.
        const QCoreApplication *app = QCoreApplication::instance();
        const bool throughEventLoop = QAbstractEventDispatcher::instance(thread)
            && ((app && app->thread() == thread) || thread->loopLevel() > 0);
        std::lock_guard lock(m_state->mutex);
        // The phase check and the storing of the handle share one critical section: either the
        // decision is seen here and false continues the coroutine at once, or release() or
        // cancel() finds the handle. Once the mutex is free another thread may already be running
        // the coroutine, so no member may be touched after that.
        if (m_waiter->phase != State::Phase::Waiting)
            return false;
        m_waiter->handle = handle;
        m_waiter->resumeThread = thread;
        m_waiter->resumeThroughEventLoop = throughEventLoop;
        return true;
    }

    // Whether the key is held now.
    bool await_resume()
    {
        if (!m_waiter)
            return m_taken;
        m_cancellation.unsubscribe(m_subscription);
        std::lock_guard lock(m_state->mutex);
        return m_waiter->phase == State::Phase::Granted;
    }

private:
    std::shared_ptr<State> m_state;
    QString m_key;
    Http::CancellationToken m_cancellation;
    std::shared_ptr<State::Waiter> m_waiter;
    quint64 m_subscription = 0;
    bool m_taken = false;
};

KeyedAsyncLock::KeyedAsyncLock() : KeyedAsyncLock(Options{}) {}

KeyedAsyncLock::KeyedAsyncLock(Options options) : m_state(std::make_shared<State>(options)) {}

KeyedAsyncLock::~KeyedAsyncLock() = default;

QCoro::Task<KeyedAsyncLock::Releaser> KeyedAsyncLock::lock(QString key, Http::CancellationToken cancellation)
{
    // Keeps the state alive across the suspension even if the lock object is destroyed meanwhile.
    const std::shared_ptr<State> state = m_state;
    // A named awaiter, not a temporary inside the co_await expression (g++ 12 mishandles those).
    Awaiter awaiter(state, key, cancellation);
    const bool held = co_await awaiter;
    if (!held)
        co_return Releaser();
    // Built before the token is checked, so that leaving early destroys it and passes the key to
    // the next waiter.
    Releaser releaser(state, std::move(key));
    if (cancellation.isCancelled())
        co_return Releaser();
    co_return releaser;
}

KeyedAsyncLock::Releaser KeyedAsyncLock::tryLock(const QString &key)
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->take(key, QThread::currentThread()))
        return Releaser();
    return Releaser(m_state, key);
}

bool KeyedAsyncLock::isLocked(const QString &key) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->entries.contains(key);
}

qsizetype KeyedAsyncLock::keyCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->entries.size();
}

// Gives 0 both for a free key and for one held with nobody waiting.
qsizetype KeyedAsyncLock::waiterCount(const QString &key) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->entries.constFind(key);
    return found == m_state->entries.constEnd() ? 0 : static_cast<qsizetype>(found->waiters.size());
}

KeyedAsyncLock::Releaser::Releaser(std::shared_ptr<State> lock, QString key)
    : m_lock(std::move(lock)), m_key(std::move(key)), m_holds(true)
{
}

KeyedAsyncLock::Releaser::Releaser(Releaser &&other) noexcept
    : m_lock(std::move(other.m_lock)), m_key(std::move(other.m_key)), m_holds(std::exchange(other.m_holds, false))
{
}

KeyedAsyncLock::Releaser &KeyedAsyncLock::Releaser::operator=(Releaser &&other) noexcept
{
    if (this != &other) {
        // The key held so far is given back before the members that name it are overwritten.
        release();
        m_lock = std::move(other.m_lock);
        m_key = std::move(other.m_key);
        m_holds = std::exchange(other.m_holds, false);
    }
    return *this;
}

void KeyedAsyncLock::Releaser::release()
{
    // The flag is cleared first, so a second call or the destructor after a manual release does
    // nothing. m_key is kept, and key() still answers afterwards.
    if (!std::exchange(m_holds, false))
        return;
    if (const std::shared_ptr<State> lock = std::exchange(m_lock, nullptr))
        lock->release(m_key);
}

} // namespace Tavrel::Shared::Extensions
