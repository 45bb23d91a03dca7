#include "Shared/Extensions/FutureExtensions.h"
#include "Shared/Extensions/PoolTask.h"
#include "tests/Support/Async.h"

#include <gtest/gtest.h>

#include <QList>

#include <numeric>

namespace Tavrel::Testing {
namespace {

using Shared::Extensions::FutureExtensions;

QList<int> numbers()
{
    QList<int> list(1000);
    std::iota(list.begin(), list.end(), 0);
    return list;
}

struct Held
{
    qsizetype size = 0;
    bool alone = false;
};

// Read before the event loop runs again, which is when the awaiting machinery lets go of the future.
QCoro::Task<Held> takeAndLook()
{
    QFuture<QList<int>> future = Shared::Extensions::PoolTask::run(&numbers);
    QList<int> taken = co_await FutureExtensions::takeResult(std::move(future));
    co_return Held{taken.size(), taken.isDetached()};
}

TEST(FutureExtensions, TheTakenResultIsTheAwaitersAlone)
{
    const Held held = runTask(takeAndLook());
    EXPECT_EQ(held.size, 1000);
    // A worker given it changes it in place, and the awaiting thread does not free it later.
    EXPECT_TRUE(held.alone);
}

} // namespace
} // namespace Tavrel::Testing
