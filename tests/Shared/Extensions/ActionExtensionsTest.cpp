/*
 * Checks that debounced calls collapse into one run of the latest arguments, and that delays end
 * in deadline order, can be cancelled and outlive a throwing action. Three debounce tests pass in
 * a ManualDelays starter, which records each delay instead of waiting, so moving the clock with
 * advanceTo runs what is due before the call returns. The remaining debounce test and the
 * DelayScheduler tests use real time: they wait with spinUntil and read results through atomics or
 * under a mutex.
 */
#include "Shared/Extensions/ActionExtensions.h"
#include "Shared/Extensions/DelayScheduler.h"
#include "tests/Support/Async.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Extensions;
using namespace Tavrel::Testing;
using std::chrono::milliseconds;

namespace {

// Delays on a clock that only moves when the test says so; a delay ends when the clock reaches its deadline.
class ManualDelays
{
public:
    // The returned function keeps a pointer to this object, so the ManualDelays has to outlive the
    // debounced function built from it.
    ActionExtensions::DelayStarter starter()
    {
        return [this](milliseconds delay, Http::CancellationToken token, std::function<void()> onElapsed) {
            // The deadline is fixed from the clock at the moment of the call: a 500 ms delay
            // started at 400 is due at 900.
            m_pending.push_back({m_now + delay, std::move(token), std::move(onElapsed)});
        };
    }

    // Entries stay in m_pending after they end, so an index keeps meaning the nth delay started
    // and cancelled() can still ask about it.
    void advanceTo(milliseconds when)
    {
        m_now = when;
        // An action run from this loop must not start another delay, because push_back could
        // reallocate the vector being walked.
        for (Pending &pending : m_pending) {
            if (pending.onElapsed && pending.deadline <= m_now) {
                if (!pending.token.isCancelled())
                    pending.onElapsed();
                // Cleared whether the delay ran or was cancelled, so a later advance over the same
                // deadline cannot run it again.
                pending.onElapsed = nullptr;
            }
        }
    }

    [[nodiscard]] int started() const { return static_cast<int>(m_pending.size()); }
    [[nodiscard]] bool cancelled(int index) const { return m_pending.at(index).token.isCancelled(); }

private:
    struct Pending
    {
        milliseconds deadline;
        Http::CancellationToken token;
        std::function<void()> onElapsed;
    };
    milliseconds m_now{0};
    std::vector<Pending> m_pending;
};

TEST(Debounce, ABurstRunsOnceAfterTheLastCallWithItsArguments)
{
    ManualDelays delays;
    QStringList runs;
    const auto debounced = ActionExtensions::debounce<QString>([&](const QString &value) { runs.append(value); },
                                                               milliseconds(500), delays.starter());
    delays.advanceTo(milliseconds(0));
    debounced(QStringLiteral("first"));
    delays.advanceTo(milliseconds(200));
    debounced(QStringLiteral("second"));
    delays.advanceTo(milliseconds(400));
    debounced(QStringLiteral("third"));

    // Each call cancelled the delay the one before had started.
    EXPECT_EQ(delays.started(), 3);
    EXPECT_TRUE(delays.cancelled(0));
    EXPECT_TRUE(delays.cancelled(1));
    EXPECT_FALSE(delays.cancelled(2));

    // The third call came at 400 with a 500 ms delay, so 899 is the last moment before its
    // deadline.
    delays.advanceTo(milliseconds(899));
    EXPECT_TRUE(runs.isEmpty()) << "the first two deadlines (500, 700 ms) passed without a run";
    delays.advanceTo(milliseconds(900));
    EXPECT_EQ(runs, QStringList{QStringLiteral("third")});
    delays.advanceTo(milliseconds(5000));
    EXPECT_EQ(runs.size(), 1);
}

// Call 1 is due at 100 and runs there. Call 2 starts at 100 and is due at 200, but call 3 replaces
// it at 150 and runs at 250, so only 1 and 3 are recorded.
TEST(Debounce, CallsFurtherApartThanTheDelayEachRun)
{
    ManualDelays delays;
    std::vector<std::tuple<int, QString, bool>> runs;
    const auto debounced = ActionExtensions::debounce<int, QString, bool>(
        [&](int number, const QString &text, bool flag) { runs.emplace_back(number, text, flag); }, milliseconds(100),
        delays.starter());

    debounced(1, QStringLiteral("a"), true);
    delays.advanceTo(milliseconds(100));
    debounced(2, QStringLiteral("b"), false);
    delays.advanceTo(milliseconds(150));
    debounced(3, QStringLiteral("c"), true);
    delays.advanceTo(milliseconds(250));

    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], std::make_tuple(1, QStringLiteral("a"), true));
    EXPECT_EQ(runs[1], std::make_tuple(3, QStringLiteral("c"), true));
}

TEST(Debounce, CopiesShareOnePendingRun)
{
    ManualDelays delays;
    int runs = 0;
    const auto debounced = ActionExtensions::debounce<int>([&](int) { ++runs; }, milliseconds(50), delays.starter());
    // Copied before the first call, so the pending state has to be shared from the moment
    // debounce() returns. Both delays would end at 50; with separate state the advance to 60 would
    // count two runs.
    const auto copy = debounced;
    debounced(1);
    copy(2);
    delays.advanceTo(milliseconds(60));
    EXPECT_EQ(runs, 1);
}

TEST(Debounce, RunsOnceOnAWorkerThreadNoSoonerThanTheDelay)
{
    std::atomic<int> runs{0};
    std::atomic<QThread *> ranOn{nullptr};
    std::atomic<int> value{0};
    const auto debounced = ActionExtensions::debounce<int>(
        [&](int v) {
            value = v;
            ranOn = QThread::currentThread();
            // Raised last, so once the test sees one run, value and ranOn are already stored.
            ++runs;
        },
        milliseconds(80));
    QElapsedTimer elapsed;
    elapsed.start();
    debounced(7);
    ASSERT_TRUE(spinUntil([&] { return runs.load() == 1; }));
    EXPECT_GE(elapsed.elapsed(), 80);
    EXPECT_EQ(value.load(), 7);
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    EXPECT_EQ(DelayScheduler::shared().pendingCount(), 0);
}

TEST(DelayScheduler, ACancelledDelayNeverRunsAndLeavesAtOnce)
{
    DelayScheduler scheduler;
    std::atomic<bool> cancelledRan{false};
    std::atomic<bool> laterRan{false};
    Http::CancellationToken cancelled;
    scheduler.start(milliseconds(20), cancelled, [&] { cancelledRan = true; });
    scheduler.start(milliseconds(60), {}, [&] { laterRan = true; });
    EXPECT_EQ(scheduler.pendingCount(), 2);
    // The count must drop as part of cancel() itself, not when the 20 ms deadline comes round.
    cancelled.cancel();
    EXPECT_EQ(scheduler.pendingCount(), 1);

    // The later delay's end proves the cancelled one's deadline has passed.
    ASSERT_TRUE(spinUntil([&] { return laterRan.load(); }));
    EXPECT_FALSE(cancelledRan.load());

    // Already cancelled: not even started.
    scheduler.start(milliseconds(0), cancelled, [&] { cancelledRan = true; });
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST(DelayScheduler, DelaysEndInDeadlineOrderWhateverTheOrderTheyStarted)
{
    DelayScheduler scheduler;
    QMutex mutex;
    QStringList order;
    const auto record = [&](const char *name) {
        // The name is captured by value because the parameter is gone once record returns, while
        // the inner lambda runs later.
        return [&, name] {
            QMutexLocker lock(&mutex);
            order.append(QString::fromLatin1(name));
        };
    };
    scheduler.start(milliseconds(200), {}, record("200"));
    scheduler.start(milliseconds(0), {}, record("0"));
    scheduler.start(milliseconds(100), {}, record("100"));
    // The actions append outside this thread's control, so even reading the size takes the mutex.
    ASSERT_TRUE(spinUntil([&] {
        QMutexLocker lock(&mutex);
        return order.size() == 3;
    }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("200")}));
}

TEST(DelayScheduler, AFailingActionIsDroppedAndTheSchedulerGoesOn)
{
    DelayScheduler scheduler;
    std::atomic<bool> ran{false};
    // Due 10 ms before the second action, so that one running shows the exception did not end the
    // scheduler.
    scheduler.start(milliseconds(0), {}, [] { throw std::runtime_error("broken"); });
    scheduler.start(milliseconds(10), {}, [&] { ran = true; });
    EXPECT_TRUE(spinUntil([&] { return ran.load(); }));
}

TEST(DelayScheduler, DestroyingTheSchedulerDropsWhatIsPending)
{
    std::atomic<bool> dropped{false};
    std::atomic<bool> sentinel{false};
    Http::CancellationToken token;
    {
        // The inner scope destroys the scheduler well before its 30 ms delay is due. The second
        // scheduler's 80 ms delay then outlasts that deadline, so an action that had survived
        // would have shown itself by the time the sentinel is set.
        DelayScheduler scheduler;
        scheduler.start(milliseconds(30), token, [&] { dropped = true; });
    }
    DelayScheduler later;
    later.start(milliseconds(80), {}, [&] { sentinel = true; });
    ASSERT_TRUE(spinUntil([&] { return sentinel.load(); }));
    EXPECT_FALSE(dropped.load());
    // The token outlived the scheduler; cancelling it now must be harmless.
    token.cancel();
}

} // namespace
