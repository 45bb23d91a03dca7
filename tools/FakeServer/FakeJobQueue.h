#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace Tavrel::Tools {

// One job of the server's Minion queue, as its status request reports it.
struct FakeJob
{
    int id = 0;
    QString task;
    QJsonArray args;
    QString state; // "inactive", "active", "finished" or "failed"
    QJsonValue notes;
    QString error;
    QJsonValue result;
    qint64 created = 0; // Unix milliseconds
    qint64 started = 0; // 0: not yet
    qint64 finished = 0;
    int polls = 0;
};

// The server's background jobs. A job ends after a number of status requests or after some time, whichever comes
// first; then its effect (the thumbnail now exists, ...) is applied once. Safe to call from any thread.
class FakeJobQueue
{
public:
    struct Rules
    {
        int pollsToFinish = 2;                       // status requests until done; 0: done at once; < 0: never
        std::chrono::milliseconds finishAfter{300};  // time until done even without polls; < 0: never
        bool fail = false;                           // end in "failed" (and skip the effect)
    };
    using Effect = std::function<void()>;
    // Notes of a job that is `progress` (0..1) through its work.
    using Notes = std::function<QJsonValue(double progress)>;

    FakeJobQueue() = default;
    FakeJobQueue(const FakeJobQueue &) = delete;
    FakeJobQueue &operator=(const FakeJobQueue &) = delete;

    // Rules are taken by each job when it is queued.
    void setRules(const Rules &rules);
    [[nodiscard]] Rules rules() const;

    int enqueue(const QString &task, const QJsonArray &args = {}, Effect effect = {}, Notes notes = {},
                const QJsonValue &result = QJsonValue::Null);
    // A status request: counts as a poll and may end the job.
    std::optional<FakeJob> poll(int id);
    // A look that does not count as a poll; the time rule may still end the job.
    std::optional<FakeJob> peek(int id);
    // Ends the job now, as if its time had come; false for an unknown id.
    bool finish(int id);
    void finishAll();
    [[nodiscard]] QList<FakeJob> jobs() const;

private:
    struct Entry
    {
        FakeJob job;
        Rules rules;
        Effect effect;
        Notes notes;
        std::chrono::steady_clock::time_point queuedAt;
    };

    std::optional<FakeJob> advance(int id, bool countPoll, bool forceDone);

    mutable QMutex m_mutex;
    Rules m_rules;
    QList<Entry> m_entries;
    int m_nextId = 1;
};

} // namespace Tavrel::Tools
