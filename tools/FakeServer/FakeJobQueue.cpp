/*
 * Keeps simulated background jobs in a list behind one mutex and moves them forward only when a
 * caller asks, with no timer or worker thread of its own. Queuing, polling, peeking and finishing
 * all go through advance(), which decides whether a job stays inactive, becomes active or ends.
 * Each entry carries its own copy of the rules, its start time and its callbacks. Listing the jobs
 * just copies what is stored, so a job whose time has run out still shows its old state until
 * something advances it.
 */
#include "tools/FakeServer/FakeJobQueue.h"

#include <QDateTime>
#include <QMutexLocker>

#include <algorithm>

namespace Tavrel::Tools {

void FakeJobQueue::setRules(const Rules &rules)
{
    QMutexLocker lock(&m_mutex);
    m_rules = rules;
}

FakeJobQueue::Rules FakeJobQueue::rules() const
{
    QMutexLocker lock(&m_mutex);
    return m_rules;
}

int FakeJobQueue::enqueue(const QString &task, const QJsonArray &args, Effect effect, Notes notes,
                          const QJsonValue &result)
{
    int id = 0;
    {
        QMutexLocker lock(&m_mutex);
        Entry entry;
        entry.job.id = m_nextId++;
        entry.job.task = task;
        entry.job.args = args;
        entry.job.state = QStringLiteral("inactive");
        entry.job.result = result;
        entry.job.created = QDateTime::currentMSecsSinceEpoch();
        // The notes callback runs with the mutex held, here and in advance(). It must not call
        // back into this queue, because QMutex is not recursive and the call would deadlock.
        entry.job.notes = notes ? notes(0.0) : QJsonValue(QJsonObject());
        entry.rules = m_rules;
        entry.effect = std::move(effect);
        entry.notes = std::move(notes);
        entry.queuedAt = std::chrono::steady_clock::now();
        id = entry.job.id;
        m_entries.append(std::move(entry));
    }
    // A job that needs no poll and no time is done before anyone asks.
    advance(id, false, false);
    return id;
}

std::optional<FakeJob> FakeJobQueue::poll(int id)
{
    return advance(id, true, false);
}

std::optional<FakeJob> FakeJobQueue::peek(int id)
{
    return advance(id, false, false);
}

// True means that the id is known: a job that had already ended, or that ends as "failed", also
// gives true.
bool FakeJobQueue::finish(int id)
{
    return advance(id, false, true).has_value();
}

void FakeJobQueue::finishAll()
{
    // The ids are collected first because advance() takes the same mutex. Jobs queued by an effect
    // during the second loop are not in this list and stay untouched.
    QList<int> ids;
    {
        QMutexLocker lock(&m_mutex);
        for (const Entry &entry : std::as_const(m_entries))
            ids << entry.job.id;
    }
    for (int id : std::as_const(ids))
        advance(id, false, true);
}

QList<FakeJob> FakeJobQueue::jobs() const
{
    QMutexLocker lock(&m_mutex);
    QList<FakeJob> out;
    for (const Entry &entry : m_entries)
        out << entry.job;
    return out;
}

std::optional<FakeJob> FakeJobQueue::advance(int id, bool countPoll, bool forceDone)
{
    Effect effect;
    FakeJob snapshot;
    {
        QMutexLocker lock(&m_mutex);
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry &e) { return e.job.id == id; });
        if (it == m_entries.end())
            return std::nullopt;
        Entry &entry = *it;
        FakeJob &job = entry.job;
        // An ended job is frozen: later polls no longer raise its count or change its times.
        const bool ended = job.state == QLatin1String("finished") || job.state == QLatin1String("failed");
        if (!ended) {
            if (countPoll)
                ++job.polls;
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - entry.queuedAt);
            const Rules &rules = entry.rules;
            // With pollsToFinish 2, the first poll compares 1 >= 2 and the job goes on; the second
            // ends it. With 0, the call from enqueue() already ends it.
            const bool byPolls = rules.pollsToFinish >= 0 && job.polls >= rules.pollsToFinish;
            const bool byTime = rules.finishAfter.count() >= 0 && elapsed >= rules.finishAfter;
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (forceDone || byPolls || byTime) {
                if (job.started == 0)
                    job.started = now;
                job.finished = now;
                if (rules.fail) {
                    job.state = QStringLiteral("failed");
                    job.error = QStringLiteral("Job failed on the fake server.");
                    job.result = job.error;
                } else {
                    job.state = QStringLiteral("finished");
                    if (entry.notes)
                        job.notes = entry.notes(1.0);
                    // Moved out so that it can run after the lock is released. The ended state
                    // keeps this branch from being reached again, so it runs once.
                    effect = std::move(entry.effect);
                    entry.effect = nullptr;
                }
            } else if (job.polls > 0 || elapsed.count() > 0) {
                if (job.started == 0)
                    job.started = now;
                job.state = QStringLiteral("active");
                double progress = 0.0;
                if (rules.pollsToFinish > 0)
                    progress = std::max(progress, double(job.polls) / rules.pollsToFinish);
                if (rules.finishAfter.count() > 0)
                    progress = std::max(progress, double(elapsed.count()) / double(rules.finishAfter.count()));
                // The larger of the two shares counts: 1 of 2 polls and 210 of 300 ms give 0.7.
                // The cap keeps 1.0 for finished jobs, as 299 of 300 ms would otherwise pass 0.99.
                if (entry.notes)
                    job.notes = entry.notes(std::min(progress, 0.99));
            }
        }
        snapshot = job;
    }
    // The effect changes the library, which has its own lock; never hold ours while it runs.
    if (effect)
        effect();
    return snapshot;
}

} // namespace Tavrel::Tools
