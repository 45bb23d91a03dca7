/*
 * Checks that KeyedAsyncLock admits one holder per key, serves waiters in arrival order and
 * resumes them on the right thread. Small coroutines take the lock and leave traces in a Room, an
 * optional Releaser or atomics, which the tests read while spinUntil waits for the waiters to
 * resume. The single-threaded tests rely on a coroutine running up to its first suspension inside
 * the call that creates it, so the order of calls is the order in line. The threaded tests destroy
 * their tasks before the worker threads are stopped.
 */
#include "Shared/Extensions/HandOff.h"
#include "Shared/Extensions/KeyedAsyncLock.h"
#include "Shared/Extensions/PoolTask.h"
#include "tests/Support/Async.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Extensions;
using namespace Tavrel::Testing;

namespace {

// Shared by the visitors without locking, which is sound only because they and the test run on one
// thread.
struct Room
{
    QStringList log;
    QHash<QString, int> inside;
    // The highest count seen for a single key, so two keys occupied at the same time still give 1.
    int mostInside = 0;
    int finished = 0;
};

// Free functions rather than coroutine lambdas: a lambda's captures die with the lambda, before it resumes.
QCoro::Task<> visit(KeyedAsyncLock &lock, Room &room, QString key, int who)
{
    auto held = co_await lock.lock(key);
    room.log.append(QStringLiteral("in %1 %2").arg(key).arg(who));
    // The count is raised before it is compared, so a second visitor under the same key would
    // record 2.
    room.mostInside = std::max(room.mostInside, ++room.inside[key]);
    QTimer stay;
    stay.setSingleShot(true);
    stay.start(5ms);
    // Suspending while holding the key gives the other visitors a chance to run; without it a
    // visitor would be in and out before the next one began.
    co_await stay;
    --room.inside[key];
    room.log.append(QStringLiteral("out %1 %2").arg(key).arg(who));
    // Released before finished goes up, so once the test sees the full count no visitor still
    // holds a key.
    held.release();
    ++room.finished;
}

// The target is filled only when lock() has come back, so has_value() tells whether the coroutine
// got past the wait, and holds() whether it got the key or was cancelled.
QCoro::Task<> take(KeyedAsyncLock &lock, QString key, std::optional<KeyedAsyncLock::Releaser> &into,
                   Http::CancellationToken cancellation = {})
{
    into = co_await lock.lock(std::move(key), cancellation);
}

QCoro::Task<> takeRecordingThread(KeyedAsyncLock &lock, QString key, std::atomic<QThread *> &resumedOn,
                                  std::atomic<bool> &held)
{
    // The Releaser is a local, so the key is let go when the coroutine ends, on whichever thread
    // resumed it.
    auto releaser = co_await lock.lock(std::move(key));
    resumedOn = QThread::currentThread();
    held = releaser.holds();
}

TEST(KeyedAsyncLock, OneHolderPerKeyInArrivalOrder)
{
    KeyedAsyncLock lock;
    Room room;
    std::vector<QCoro::Task<>> visitors;
    for (int who = 0; who < 4; ++who)
        visitors.push_back(visit(lock, room, QStringLiteral("page"), who));
    // The first visitor took the free key at once and is suspended on its timer, which leaves
    // three of the four in line.
    EXPECT_EQ(lock.waiterCount(QStringLiteral("page")), 3);
    ASSERT_TRUE(spinUntil([&] { return room.finished == 4; }));

    EXPECT_EQ(room.mostInside, 1);
    QStringList expected;
    for (int who = 0; who < 4; ++who)
        expected << QStringLiteral("in page %1").arg(who) << QStringLiteral("out page %1").arg(who);
    EXPECT_EQ(room.log, expected);
    EXPECT_EQ(lock.keyCount(), 0) << "a key nobody holds or waits for is forgotten";
}

TEST(KeyedAsyncLock, KeysDoNotWaitForEachOther)
{
    KeyedAsyncLock lock;
    auto held = lock.tryLock(QStringLiteral("a"));
    ASSERT_TRUE(held.holds());
    // The lock is not recursive: a second attempt on the same thread fails too.
    EXPECT_FALSE(lock.tryLock(QStringLiteral("a")).holds());

    std::optional<KeyedAsyncLock::Releaser> other;
    auto task = take(lock, QStringLiteral("b"), other);
    // Taken before lock() even returned, while "a" stays held.
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(other->holds());
    EXPECT_EQ(lock.keyCount(), 2);
    EXPECT_TRUE(lock.isLocked(QStringLiteral("a")));

    // Interleaved holders of two keys: each key alone, both at once.
    Room room;
    std::vector<QCoro::Task<>> visitors;
    for (int who = 0; who < 3; ++who) {
        visitors.push_back(visit(lock, room, QStringLiteral("x"), who));
        visitors.push_back(visit(lock, room, QStringLiteral("y"), who));
    }
    ASSERT_TRUE(spinUntil([&] { return room.finished == 6; }));
    EXPECT_EQ(room.mostInside, 1);
    // Both first visitors entered while the vector was being filled, before the event loop had
    // run.
    EXPECT_EQ(room.log.mid(0, 2), (QStringList{QStringLiteral("in x 0"), QStringLiteral("in y 0")}));
}

TEST(KeyedAsyncLock, ReleaseHandsTheKeyToTheOldestWaiterNotToANewcomer)
{
    KeyedAsyncLock lock;
    auto held = lock.tryLock(QStringLiteral("k"));
    std::optional<KeyedAsyncLock::Releaser> waiter;
    auto task = take(lock, QStringLiteral("k"), waiter);
    ASSERT_FALSE(waiter.has_value());

    held.release();
    // The waiter resumes from the event loop, not inside release(); the key is kept for it meanwhile.
    EXPECT_FALSE(waiter.has_value());
    // A newcomer is refused although the holder has let go; if it could slip in here, the waiter
    // would lose its place.
    EXPECT_FALSE(lock.tryLock(QStringLiteral("k")).holds());
    ASSERT_TRUE(spinUntil([&] { return waiter.has_value(); }));
    EXPECT_TRUE(waiter->holds());
    held.release(); // a second release of the same Releaser does nothing
    // The old Releaser no longer owns the key, so its second release must not free it from under
    // the waiter.
    EXPECT_TRUE(lock.isLocked(QStringLiteral("k")));
    waiter->release();
    EXPECT_EQ(lock.keyCount(), 0);
}

TEST(KeyedAsyncLock, CancellationLeavesTheLineWithoutDisturbingIt)
{
    struct Case
    {
        const char *what;
        // Cancel the first waiter's token before it starts waiting, while it waits, or after the key was handed
        // to it but before it resumed.
        enum { Before, While, AfterHandOver } when;
    };
    const Case cases[] = {
        {"before", Case::Before}, {"while waiting", Case::While}, {"after hand-over", Case::AfterHandOver}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KeyedAsyncLock lock;
        auto held = lock.tryLock(QStringLiteral("k"));
        Http::CancellationToken token;
        if (c.when == Case::Before)
            token.cancel();
        std::optional<KeyedAsyncLock::Releaser> cancelled;
        std::optional<KeyedAsyncLock::Releaser> next;
        auto first = take(lock, QStringLiteral("k"), cancelled, token);
        auto second = take(lock, QStringLiteral("k"), next);
        // A waiter whose token is already cancelled does not join the line, so only the second one
        // is counted in that case.
        EXPECT_EQ(lock.waiterCount(QStringLiteral("k")), c.when == Case::Before ? 1 : 2);

        if (c.when == Case::While) {
            token.cancel();
            // The place in line is given up inside cancel(), before the waiter's coroutine has
            // resumed.
            EXPECT_EQ(lock.waiterCount(QStringLiteral("k")), 1);
            held.release();
        } else if (c.when == Case::AfterHandOver) {
            held.release();
            // By now the key is reserved for the first waiter, which will not take it, so it has
            // to be passed on; otherwise the second would wait for ever.
            token.cancel();
        } else {
            held.release();
        }
        ASSERT_TRUE(spinUntil([&] { return cancelled.has_value() && next.has_value(); }));
        // A cancelled wait ends normally, with a Releaser that holds nothing, so a caller has to
        // ask holds() before relying on the key.
        EXPECT_FALSE(cancelled->holds());
        EXPECT_TRUE(next->holds());
        next->release();
        EXPECT_EQ(lock.keyCount(), 0);
    }
}

TEST(KeyedAsyncLock, AReleaserMayOutliveItsLock)
{
    auto lock = std::make_unique<KeyedAsyncLock>();
    auto held = lock->tryLock(QStringLiteral("k"));
    // The lock goes first on purpose, so the Releaser must cope with an owner that no longer
    // exists.
    lock.reset();
    EXPECT_NO_FATAL_FAILURE(held.release());
    EXPECT_FALSE(held.holds());
}

TEST(KeyedAsyncLock, AWaiterOnAnEventLoopThreadResumesThereOneOnAPoolThreadOnTheReleasingThread)
{
    KeyedAsyncLock lock;
    auto held = lock.tryLock(QStringLiteral("k"));

    QThread worker;
    worker.start();
    QObject context;
    // Gives the context the worker's thread, so that functions invoked through it run inside that
    // thread's event loop.
    context.moveToThread(&worker);
    std::atomic<QThread *> loopResumedOn{nullptr};
    std::atomic<bool> loopHeld{false};
    std::optional<QCoro::Task<>> loopWaiter;
    // Inside the worker's event loop, as a coroutine there would be.
    HandOff::invoke(
        &context, [&] { loopWaiter = takeRecordingThread(lock, QStringLiteral("k"), loopResumedOn, loopHeld); },
        Qt::BlockingQueuedConnection);

    std::atomic<QThread *> poolResumedOn{nullptr};
    std::atomic<bool> poolHeld{false};
    std::optional<QCoro::Task<>> poolWaiter;
    // Not QtConcurrent::run(...).waitForFinished(): that may run the work on this thread instead.
    std::atomic<bool> started{false};
    QThreadPool::globalInstance()->start([&] {
        poolWaiter = takeRecordingThread(lock, QStringLiteral("k"), poolResumedOn, poolHeld);
        started = true;
    });
    // The flag is set after the coroutine has suspended, so both waiters are in line before the
    // key is released. The blocking invoke above has already put the loop waiter first.
    ASSERT_TRUE(spinUntil([&] { return started.load(); }));
    ASSERT_EQ(lock.waiterCount(QStringLiteral("k")), 2);

    held.release();
    ASSERT_TRUE(spinUntil([&] { return loopResumedOn.load() != nullptr; }));
    EXPECT_EQ(loopResumedOn.load(), &worker);
    EXPECT_TRUE(loopHeld.load());

    // The worker's coroutine let go of its Releaser when it ended, on the worker: the pool waiter is resumed
    // right there, since nothing would ever run its own thread's events.
    ASSERT_TRUE(spinUntil([&] { return poolResumedOn.load() != nullptr; }));
    EXPECT_EQ(poolResumedOn.load(), &worker);
    EXPECT_TRUE(poolHeld.load());
    EXPECT_EQ(lock.keyCount(), 0);

    // Blocks until the task is destroyed on the worker, which needs that thread's event loop still
    // running.
    HandOff::invoke(&context, [&] { loopWaiter.reset(); }, Qt::BlockingQueuedConnection);
    poolWaiter.reset();
    worker.quit();
    // A QThread must not be destroyed while it runs, so the test waits for its end before the
    // locals go.
    worker.wait();
}

QCoro::Task<> takeTurns(KeyedAsyncLock &lock, int rounds, std::atomic<int> &inside, std::atomic<int> &overlaps,
                        int &counter, std::atomic<int> &done)
{
    for (int i = 0; i < rounds; ++i) {
        auto held = co_await lock.lock(QStringLiteral("shared"));
        // Entering raises the count to 1 when the holder is alone; a second holder would see 2 and
        // be recorded as an overlap.
        if (++inside != 1)
            ++overlaps;
        // A plain int on purpose: two holders at once could lose an increment, and the total would
        // fall short of 4 × 200 = 800.
        ++counter;
        --inside;
    }
    // Each turn's Releaser ends with its loop pass, so when done goes up this coroutine has given
    // back its last turn.
    ++done;
}

TEST(KeyedAsyncLock, HoldersOnSeveralThreadsNeverOverlap)
{
    KeyedAsyncLock lock;
    constexpr int threads = 4;
    constexpr int rounds = 200;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> done{0};
    int counter = 0; // guarded by the lock alone

    std::vector<std::unique_ptr<QThread>> workers;
    std::vector<std::unique_ptr<QObject>> contexts;
    // Sized up front, so each thread writes its own element and the vector does not reallocate
    // under the others.
    std::vector<std::optional<QCoro::Task<>>> tasks(threads);
    for (int t = 0; t < threads; ++t) {
        workers.push_back(std::make_unique<QThread>());
        workers.back()->start();
        contexts.push_back(std::make_unique<QObject>());
        contexts.back()->moveToThread(workers.back().get());
        HandOff::invoke(
            contexts.back().get(),
            [&, t] { tasks[t] = takeTurns(lock, rounds, inside, overlaps, counter, done); }, Qt::QueuedConnection);
    }
    ASSERT_TRUE(spinUntil([&] { return done.load() == threads; }, 30s));
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(counter, threads * rounds);
    EXPECT_EQ(lock.keyCount(), 0);
    for (int t = 0; t < threads; ++t) {
        // Each task is destroyed on its own thread, and the call blocks so that this happens
        // before the thread is told to quit.
        HandOff::invoke(contexts[t].get(), [&, t] { tasks[t].reset(); }, Qt::BlockingQueuedConnection);
        workers[t]->quit();
        workers[t]->wait();
    }
}

TEST(KeyedAsyncLock, TheShortBlockingWaitCatchesAHolderOnAnotherThreadButIsSkippedForOneOnTheSameThread)
{
    // The 20 s allowance is far longer than the 20 ms hold below, so a slow machine does not make
    // the blocking wait give up early.
    KeyedAsyncLock lock(KeyedAsyncLock::Options{16, std::chrono::milliseconds(20000)});

    // Held on a pool thread that lets go shortly: taken without suspending, before lock() returns.
    std::atomic<bool> taken{false};
    std::atomic<bool> released{false};
    auto holder = PoolTask::run([&] {
        auto held = lock.tryLock(QStringLiteral("k"));
        taken = true;
        QThread::msleep(20);
        // Set while the key is still held, since held is released only when the lambda ends.
        // Whoever gets the key next must therefore find it true.
        released = true;
    });
    // Without this wait the test thread could find the key free and take it without blocking at
    // all.
    while (!taken.load())
        QThread::yieldCurrentThread();
    std::optional<KeyedAsyncLock::Releaser> got;
    auto task = take(lock, QStringLiteral("k"), got);
    ASSERT_TRUE(got.has_value()) << "lock() suspended instead of blocking";
    EXPECT_TRUE(released.load());
    EXPECT_TRUE(got->holds());
    holder.waitForFinished();

    // Held on this thread: blocking could not help, so lock() returns at once, suspended.
    QElapsedTimer elapsed;
    elapsed.start();
    std::optional<KeyedAsyncLock::Releaser> second;
    auto waiting = take(lock, QStringLiteral("k"), second);
    // Had lock() blocked, it would have used up the 20 s allowance, so half of that separates the
    // two outcomes clearly.
    EXPECT_LT(elapsed.elapsed(), 10000);
    EXPECT_FALSE(second.has_value());
    got->release();
    ASSERT_TRUE(spinUntil([&] { return second.has_value(); }));
    EXPECT_TRUE(second->holds());
}

} // namespace
