#include "Shared/Extensions/PoolTask.h"
#include "tests/Support/Async.h"

#include <QByteArray>
#include <QList>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <future>
#include <numeric>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Extensions::PoolTask;

// The arguments are filled on this thread just before the hand-off and read on a pooled one: an ordering the
// thread sanitizer cannot follow shows here as a race on them.
TEST(PoolTask, ThePooledThreadReadsTheArgumentsAsTheCallerLeftThem)
{
    QThread *caller = QThread::currentThread();
    QList<QFuture<qsizetype>> runs;
    QList<qsizetype> expected;
    for (int round = 0; round < 16; ++round) {
        std::vector<int> numbers(1000 + round, round);
        const QByteArray text(64 + round, char('a' + round));
        expected.append(qsizetype(numbers.size()) * round + text.size());
        runs.append(PoolTask::run(
            [caller](const std::vector<int> &values, const QByteArray &bytes) -> qsizetype {
                if (QThread::currentThread() == caller)
                    return -1;
                return std::accumulate(values.cbegin(), values.cend(), qsizetype(0)) + bytes.count(bytes.front());
            },
            std::move(numbers), text));
    }
    for (qsizetype i = 0; i < runs.size(); ++i)
        EXPECT_EQ(waitFor(runs[i]), expected[i]) << "round " << i;
}

TEST(PoolTask, WorkGivenAPoolRunsInThatPool)
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    QFuture<int> held = PoolTask::run(&pool, [gate] {
        gate.wait();
        return 3;
    });
    EXPECT_EQ(pool.activeThreadCount(), 1);
    release.set_value();
    EXPECT_EQ(waitFor(held), 3);
}

} // namespace
} // namespace Tavrel::Testing
