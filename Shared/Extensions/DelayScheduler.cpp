/*
 * Keeps pending delays in a map of entries by id and a heap of deadlines, both under one mutex,
 * while a single thread, created by the first start(), sleeps until the earliest deadline. start()
 * records the entry, wakes that thread and only then subscribes to the token; cancelling erases
 * the entry, so the map alone tells whether an id is still live. An entry that comes due is moved
 * out under the lock and its action posted to the work pool with the lock released. The destructor
 * sets the stop flag, wakes the thread and joins it.
 */
#include "Shared/Extensions/DelayScheduler.h"

#include "Shared/Extensions/PoolTask.h"

#include <QLoggingCategory>
#include <QThreadPool>

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <queue>
#include <thread>
#include <utility>
#include <vector>

namespace Tavrel::Shared::Extensions {

namespace {
Q_LOGGING_CATEGORY(lcDelay, "tavrel.async")

void runGuarded(const std::function<void()> &onElapsed)
{
    try {
        onElapsed();
    } catch (const std::exception &error) {
        qCWarning(lcDelay) << "a delayed action failed:" << error.what();
    } catch (...) {
        qCWarning(lcDelay) << "a delayed action failed";
    }
}
} // namespace

struct DelayScheduler::State
{
    struct Entry
    {
        Clock::time_point deadline;
        Http::CancellationToken token;
        // Stays 0 until start() has subscribed, which happens after the timer thread can already
        // see the entry.
        quint64 subscription = 0;
        std::function<void()> onElapsed;
    };
    using Due = std::pair<Clock::time_point, quint64>;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    // Ids only grow, so of two entries with the same deadline the one started first leaves the
    // queue first.
    quint64 nextId = 1;
    std::map<quint64, Entry> entries;
    // Deadlines by id; a cancelled id stays here until its deadline comes up and is then skipped.
    std::priority_queue<Due, std::vector<Due>, std::greater<>> queue;
    std::thread thread;

    void cancel(quint64 id)
    {
        std::lock_guard lock(mutex);
        entries.erase(id);
    }

    void loop()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (queue.empty()) {
                wake.wait(lock);
                continue;
            }
            const Due next = queue.top();
            if (!entries.contains(next.second)) {
                queue.pop();
                continue;
            }
            // Waking proves nothing, so each round reads the top again. If the top is due in 500
            // ms and start() adds a delay of 100 ms, its notification ends the long sleep and the
            // next one lasts 100 ms.
            if (Clock::now() < next.first) {
                wake.wait_until(lock, next.first);
                continue;
            }
            queue.pop();
            Entry entry = std::move(entries.at(next.second));
            entries.erase(next.second);
            // The token's callback takes this mutex in cancel(), and other threads must be able to
            // start delays meanwhile.
            lock.unlock();
            entry.token.unsubscribe(entry.subscription);
            if (!entry.token.isCancelled())
                handOver(std::move(entry.onElapsed));
            lock.lock();
        }
    }

    static void handOver(std::function<void()> onElapsed)
    {
        // Null only while the process is being torn down.
        if (QThreadPool *pool = PoolTask::workPool())
            PoolTask::run(pool, &runGuarded, std::move(onElapsed));
    }
};

DelayScheduler::DelayScheduler() : m_state(std::make_shared<State>()) {}

DelayScheduler::~DelayScheduler()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    if (m_state->thread.joinable())
        m_state->thread.join();
}

DelayScheduler &DelayScheduler::shared()
{
    static DelayScheduler scheduler;
    return scheduler;
}

void DelayScheduler::start(std::chrono::milliseconds delay, Http::CancellationToken token,
                           std::function<void()> onElapsed)
{
    if (!onElapsed || token.isCancelled())
        return;
    const Clock::time_point deadline = Clock::now() + std::max(delay, std::chrono::milliseconds(0));
    quint64 id = 0;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->stopping)
            return;
        id = m_state->nextId++;
        m_state->entries.emplace(id, State::Entry{deadline, token, 0, std::move(onElapsed)});
        m_state->queue.emplace(deadline, id);
        // Checked under the mutex, so two first callers cannot both create the thread. The raw
        // pointer suffices because the destructor joins before m_state goes.
        if (!m_state->thread.joinable())
            m_state->thread = std::thread([state = m_state.get()] { state->loop(); });
    }
    m_state->wake.notify_all();

    // The token's callback may outlive the scheduler, hence the weak reference.
    const std::weak_ptr<State> weak = m_state;
    const quint64 subscription = token.subscribe([weak, id] {
        if (const auto state = weak.lock())
            state->cancel(id);
    });
    std::lock_guard lock(m_state->mutex);
    // The delay may have ended or been cancelled before its subscription number could be stored;
    // the subscription is then dropped here.
    const auto found = m_state->entries.find(id);
    if (found != m_state->entries.end())
        found->second.subscription = subscription;
    else
        token.unsubscribe(subscription);
}

int DelayScheduler::pendingCount() const
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<int>(m_state->entries.size());
}

} // namespace Tavrel::Shared::Extensions
