#include "Ui/Services/DispatcherService.h"
#include "tests/Support/Async.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace Tavrel::Testing {
namespace {

using Ui::Services::DispatcherService;

constexpr int posted = 50;

// What the posted actions saw: their order and the thread each one ran on.
struct Trace
{
    QMutex mutex;
    QList<int> order;
    QList<QThread *> threads;

    void record(int step)
    {
        QMutexLocker lock(&mutex);
        order.append(step);
        threads.append(QThread::currentThread());
    }
    [[nodiscard]] qsizetype size()
    {
        QMutexLocker lock(&mutex);
        return order.size();
    }
};

// Runs `work` on a thread of its own and keeps the UI thread's event loop turning until it is done.
template<typename Work>
void onWorker(Work work)
{
    std::unique_ptr<QThread> worker(QThread::create(std::move(work)));
    worker->start();
    ASSERT_TRUE(spinUntil([&] { return worker->isFinished(); }, 20s));
    worker->wait();
}

TEST(DispatcherServiceTest, ActionsFromAWorkerRunOnTheUiThreadInOrder)
{
    DispatcherService dispatcher;
    dispatcher.init();
    Trace trace;
    std::string failure;

    onWorker([&] {
        for (int step = 0; step < posted; ++step)
            dispatcher.run([&trace, step] { trace.record(step); });
        // Waits for its own action, which queues behind the ones posted before it.
        runTask(dispatcher.runAsync([&trace] { trace.record(posted); }));
        if (trace.size() != posted + 1)
            failure = "runAsync completed before its action had run";
        dispatcher.run([&trace] { trace.record(posted + 1); });
    });
    ASSERT_TRUE(spinUntil([&] { return trace.size() == posted + 2; }));

    EXPECT_EQ(failure, "");
    for (int step = 0; step < posted + 2; ++step) {
        EXPECT_EQ(trace.order.at(step), step);
        EXPECT_EQ(trace.threads.at(step), QCoreApplication::instance()->thread()) << "step " << step;
    }
}

TEST(DispatcherServiceTest, RunAsyncRaisesWhatTheActionRaised)
{
    DispatcherService dispatcher;
    dispatcher.init();
    std::string caught;
    bool ranOnUi = false;

    onWorker([&] {
        try {
            runTask(dispatcher.runAsync([&] {
                ranOnUi = QThread::currentThread() == QCoreApplication::instance()->thread();
                throw std::runtime_error("the list is gone");
            }));
        } catch (const std::runtime_error &error) {
            caught = error.what();
        }
    });

    EXPECT_TRUE(ranOnUi);
    EXPECT_EQ(caught, "the list is gone");
    // The UI thread itself may wait for an action, and sees its failure the same way.
    EXPECT_THROW(runTask(dispatcher.runAsync([] { throw std::logic_error("again"); })), std::logic_error);
}

} // namespace
} // namespace Tavrel::Testing
