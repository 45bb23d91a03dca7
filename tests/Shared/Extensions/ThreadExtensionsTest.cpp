/*
 * Checks where and when work handed to runOnThreadOf runs: at once when the caller is already on
 * the context's thread, otherwise queued in order for that thread, and not at all if the context
 * is destroyed first. The cross-thread tests let a worker post and finish before this thread
 * handles events, which makes the moment of delivery certain.
 */
#include "Shared/Extensions/ThreadExtensions.h"
#include "tests/Support/Async.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QThread>

#include <chrono>
#include <memory>

namespace Tavrel::Testing {
namespace {

using Shared::Extensions::ThreadExtensions;
using namespace std::chrono_literals;

TEST(ThreadExtensions, OnTheContextsThreadTheWorkRunsBeforeTheCallReturns)
{
    QObject context;
    bool ran = false;
    ThreadExtensions::runOnThreadOf(&context, [&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(ThreadExtensions, FromAnotherThreadTheWorkRunsOnTheContextsThreadInOrder)
{
    QObject context;
    QThread *home = QThread::currentThread();
    QList<int> order;
    bool onHome = true;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < 3; ++i) {
            // The index is captured by value, because the queued work runs after the loop that
            // owns it has ended.
            ThreadExtensions::runOnThreadOf(&context, [&, i] {
                onHome = onHome && QThread::currentThread() == home;
                order.append(i);
            });
        }
    }));
    worker->start();
    // Waiting blocks this thread without handling its events, so nothing queued can run yet. It
    // also ensures that all three calls are posted before the list is read.
    ASSERT_TRUE(worker->wait(10s));
    EXPECT_TRUE(order.isEmpty()) << "queued work ran before the context's thread got to it";
    ASSERT_TRUE(spinUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (QList<int>{0, 1, 2}));
    EXPECT_TRUE(onHome);
}

TEST(ThreadExtensions, WorkQueuedForAContextThatGoesFirstIsDropped)
{
    auto context = std::make_unique<QObject>();
    bool ran = false;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { ThreadExtensions::runOnThreadOf(context.get(), [&ran] { ran = true; }); }));
    worker->start();
    ASSERT_TRUE(worker->wait(10s));
    // Destroying a QObject discards the events posted to it. Events are then handled on purpose,
    // so that work which had survived would show in the flag.
    context.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace Tavrel::Testing
