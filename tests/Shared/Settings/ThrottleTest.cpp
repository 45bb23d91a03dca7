/*
 * Checks how a throttle runs its coroutine action: a request made while idle starts a run,
 * requests made during a run merge into one more, and disposal drops the pending one. Each test
 * wraps a HeldAction, whose counters show when runs begin and end; with hold on, a run stays open
 * so that further requests can arrive in the middle of it. The lambdas capture the action by
 * reference, so it is declared before the throttle and outlives it.
 */
#include "Shared/Extensions/NotRx.h"
#include "Shared/Extensions/Throttle.h"
#include "tests/Shared/Settings/SettingsTestSupport.h"
#include "tests/Support/Async.h"

#include <QFuture>
#include <QPromise>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace Tavrel::Shared::Extensions;
using namespace Tavrel::Testing;

namespace {

// An action that counts its runs and, while `hold` is on, stays open until release().
class HeldAction
{
public:
    QCoro::Task<> run()
    {
        // Counted before the gate, with finished counted after it, so a held run shows as started
        // but not finished.
        ++started;
        threads.append(QThread::currentThread());
        if (hold) {
            m_gate = std::make_shared<QPromise<void>>();
            m_gate->start();
            QFuture<void> opened = m_gate->future();
            co_await opened;
        }
        ++finished;
        // Thrown after the count, so a failed run still adds to finished.
        if (failing)
            throw std::runtime_error("the action failed");
    }

    void release()
    {
        // Emptying the field before finishing makes a second release() do nothing and leaves room
        // for the next run's gate.
        if (std::shared_ptr<QPromise<void>> gate = std::exchange(m_gate, nullptr))
            gate->finish();
    }

    bool hold = false;
    bool failing = false;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    QList<QThread *> threads;

private:
    std::shared_ptr<QPromise<void>> m_gate;
};

TEST(ThrottleTest, ARequestOnTheRunsThreadStartsAtOnce)
{
    HeldAction action;
    const Throttle throttle = NotRx::createThrottledEvent([&action] { return action.run(); });
    throttle.invoke();
    EXPECT_EQ(action.started, 1) << "the run began before invoke() returned";
    EXPECT_EQ(action.finished, 1);
    EXPECT_FALSE(throttle.isBusy());
}

TEST(ThrottleTest, RequestsDuringARunCoalesceIntoExactlyOneMore)
{
    HeldAction action;
    action.hold = true;
    const Throttle throttle = NotRx::createThrottledEvent([&action] { return action.run(); });
    throttle.invoke();
    for (int i = 0; i < 10; ++i)
        throttle();
    EXPECT_EQ(action.started, 1) << "runs never overlap";
    EXPECT_TRUE(throttle.isBusy());

    // Must come before release(): the merged second run then goes straight through, while with
    // hold still on it would stop at a new gate and waitIdle() would not complete.
    action.hold = false;
    action.release();
    runTask(throttle.waitIdle());
    EXPECT_EQ(action.started, 2);
    EXPECT_EQ(action.finished, 2);

    // A request after the burst ended is a run of its own.
    throttle.invoke();
    EXPECT_EQ(action.started, 3);
}

TEST(ThrottleTest, ARequestDuringTheLastRunIsNeverDropped)
{
    HeldAction action;
    action.hold = true;
    const Throttle throttle = NotRx::createThrottledEvent([&action] { return action.run(); });
    throttle.invoke();
    action.release(); // the first run ends with no request after it...
    // Idle is awaited first, so that the next request starts a run at once instead of merging into
    // the first.
    ASSERT_TRUE(spinUntil([&] { return !throttle.isBusy(); }));
    throttle.invoke(); // ...so this one starts the second
    EXPECT_EQ(action.started, 2);
    throttle.invoke(); // and this one, arriving while the second runs, asks for a third
    action.hold = false;
    action.release();
    runTask(throttle.waitIdle());
    EXPECT_EQ(action.started, 3);
}

TEST(ThrottleTest, AFailingRunIsReportedAndTheThrottleGoesOn)
{
    CrashLog crashes;
    HeldAction action;
    action.failing = true;
    const Throttle throttle = NotRx::createThrottledEvent([&action] { return action.run(); });
    throttle.invoke();
    EXPECT_EQ(crashes.places().size(), 1);
    action.failing = false;
    throttle.invoke();
    // The failed run and the good one both count, while the crash log stays at its single entry.
    EXPECT_EQ(action.finished, 2);
    EXPECT_EQ(crashes.places().size(), 1);
}

TEST(ThrottleTest, RunsHappenOnTheContextsThread)
{
    QThread worker;
    worker.start();
    QObject context;
    context.moveToThread(&worker);
    HeldAction action;
    const Throttle throttle = NotRx::createThrottledEvent([&action] { return action.run(); }, &context);
    throttle.invoke();
    // The list of threads is not atomic, so it is read only after finished shows that the worker
    // is past its append.
    ASSERT_TRUE(spinUntil([&] { return action.finished == 1; }));
    ASSERT_TRUE(spinUntil([&] { return !throttle.isBusy(); }));
    EXPECT_EQ(action.threads, QList<QThread *>{&worker});
    throttle.dispose();
    worker.quit();
    worker.wait();
}

TEST(ThrottleTest, DisposedThrottleStartsNothingAndCopiesShareOneState)
{
    HeldAction action;
    action.hold = true;
    const Throttle throttle = NotRx::createThrottledEvent([&action] { return action.run(); });
    const Throttle copy = throttle;
    EXPECT_TRUE(copy == throttle);
    // Wrapping the same action is not enough to be equal; only copies of one throttle are.
    EXPECT_FALSE(NotRx::createThrottledEvent([&action] { return action.run(); }) == throttle);

    copy.invoke();
    throttle.invoke(); // asks for a second run...
    throttle.dispose(); // ...which never comes
    action.release();
    runTask(throttle.waitIdle());
    throttle.invoke();
    EXPECT_EQ(action.started, 1);

    // A default-constructed throttle has no action: it takes requests without effect, is not busy,
    // and its waitIdle() completes.
    const Throttle none;
    none.invoke();
    EXPECT_FALSE(none.isBusy());
    runTask(none.waitIdle());
}

} // namespace
