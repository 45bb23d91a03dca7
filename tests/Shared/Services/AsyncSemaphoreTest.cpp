/*
 * Checks how many holders the coroutine semaphore admits, in what order waiters follow, on which
 * thread they resume and what becomes of a permit when its holder throws. A QCoro task starts at
 * once and runs to its first real suspension, so when visit() or enter() returns, it has already
 * taken a permit or joined the queue. Everything after that needs a running event loop, which the
 * tests provide by waiting in spinUntil().
 */
#include "Shared/Extensions/AsyncSemaphore.h"
#include "tests/Support/Async.h"

#include <QStringList>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace Tavrel::Shared::Extensions;
using namespace Tavrel::Testing;

namespace {

// The record that all visitors of one test share. Plain integers are enough because the visitors
// run on the test's own thread.
struct Room
{
    int inside = 0;
    int mostInside = 0;
    QStringList log;
    int finished = 0;
};

QCoro::Task<> visit(AsyncSemaphore &semaphore, Room &room, int who)
{
    co_await semaphore.acquire();
    room.log.append(QStringLiteral("in %1").arg(who));
    room.mostInside = std::max(room.mostInside, ++room.inside);
    // The pause gives control back to the event loop while the permit is held. Without it each
    // visit would finish in one go and no two could ever overlap.
    QTimer stay;
    stay.setSingleShot(true);
    stay.start(5ms);
    co_await stay;
    // Leaving is recorded before release(), so a successor can't be counted as inside together
    // with this visitor.
    --room.inside;
    room.log.append(QStringLiteral("out %1").arg(who));
    semaphore.release();
    // Counted after release(), so once a test sees the full number, every permit is back and
    // availableCount() is final.
    ++room.finished;
}

// Free functions rather than lambdas: a coroutine lambda's captures die with the lambda, long before it resumes.
QCoro::Task<> enter(AsyncSemaphore &semaphore, bool &in)
{
    co_await semaphore.acquire();
    in = true;
}

QCoro::Task<> enterRecordingThread(AsyncSemaphore &semaphore, std::atomic<QThread *> &resumedOn)
{
    co_await semaphore.acquire();
    resumedOn = QThread::currentThread();
}

TEST(AsyncSemaphore, AdmitsOneAtATimeInArrivalOrder)
{
    AsyncSemaphore semaphore(1);
    Room room;
    std::vector<QCoro::Task<>> visitors;
    // Visitor 0 gets the permit inside this loop, and 1 to 3 queue up in that order.
    for (int who = 0; who < 4; ++who)
        visitors.push_back(visit(semaphore, room, who));
    ASSERT_TRUE(spinUntil([&] { return room.finished == 4; }));

    EXPECT_EQ(room.mostInside, 1);
    EXPECT_EQ(room.log, (QStringList{QStringLiteral("in 0"), QStringLiteral("out 0"), QStringLiteral("in 1"),
                                     QStringLiteral("out 1"), QStringLiteral("in 2"), QStringLiteral("out 2"),
                                     QStringLiteral("in 3"), QStringLiteral("out 3")}));
    EXPECT_EQ(semaphore.availableCount(), 1);
}

TEST(AsyncSemaphore, ACountOfTwoAdmitsTwo)
{
    AsyncSemaphore semaphore(2);
    Room room;
    std::vector<QCoro::Task<>> visitors;
    for (int who = 0; who < 5; ++who)
        visitors.push_back(visit(semaphore, room, who));
    ASSERT_TRUE(spinUntil([&] { return room.finished == 5; }));

    EXPECT_EQ(room.mostInside, 2);
    // Only the first two entries are fixed: both visitors enter during the loop, before any timer
    // can fire.
    EXPECT_EQ(room.log.first(), QStringLiteral("in 0"));
    EXPECT_EQ(room.log.at(1), QStringLiteral("in 1"));
    EXPECT_EQ(semaphore.availableCount(), 2);
}

TEST(AsyncSemaphore, ReleaseHandsThePermitToTheOldestWaiterNotToANewcomer)
{
    AsyncSemaphore semaphore(1);
    ASSERT_TRUE(semaphore.tryAcquire());
    EXPECT_FALSE(semaphore.tryAcquire());

    bool waiterIn = false;
    auto waiter = enter(semaphore, waiterIn);
    EXPECT_EQ(semaphore.waiterCount(), 1);

    semaphore.release();
    // The waiter runs from the event loop, not inside release(); its permit is reserved meanwhile.
    EXPECT_FALSE(waiterIn);
    EXPECT_FALSE(semaphore.tryAcquire());
    ASSERT_TRUE(spinUntil([&] { return waiterIn; }));
    EXPECT_EQ(semaphore.availableCount(), 0);
    // enter() keeps its permit when it ends, so the test has to give it back.
    semaphore.release();
    EXPECT_EQ(semaphore.availableCount(), 1);
}

TEST(AsyncSemaphore, AWaiterResumesOnItsOwnThread)
{
    AsyncSemaphore semaphore(1);
    ASSERT_TRUE(semaphore.tryAcquire());

    QThread worker;
    worker.start();
    QObject context;
    context.moveToThread(&worker);

    std::atomic<QThread *> resumedOn{nullptr};
    std::optional<QCoro::Task<>> waiting;
    // The blocking call starts the coroutine on the worker and returns once it is queued, which
    // also keeps the lambda's references valid.
    QMetaObject::invokeMethod(
        &context,
        [&] { waiting = enterRecordingThread(semaphore, resumedOn); },
        Qt::BlockingQueuedConnection);
    ASSERT_EQ(semaphore.waiterCount(), 1);

    semaphore.release();
    ASSERT_TRUE(spinUntil([&] { return resumedOn.load() != nullptr; }));
    EXPECT_EQ(resumedOn.load(), &worker);

    // The task is destroyed on the thread that made it. This has to happen before quit(), since a
    // blocking call to a stopped event loop would never return.
    QMetaObject::invokeMethod(&context, [&] { waiting.reset(); }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
}

TEST(AsyncSemaphore, APermitGoesBackWhenItsHolderFails)
{
    AsyncSemaphore semaphore(1);
    // The closure is a named local, so its reference captures outlive the coroutine.
    auto failing = [&]() -> QCoro::Task<> {
        auto permit = co_await semaphore.lock();
        EXPECT_TRUE(permit.holds());
        EXPECT_EQ(semaphore.availableCount(), 0);
        throw std::runtime_error("dialog failed");
    };
    EXPECT_THROW(runTask(failing()), std::runtime_error);
    EXPECT_EQ(semaphore.availableCount(), 1);
}

} // namespace
