/*
 * Checks the test harness itself: that runTask() drives a suspended coroutine to its result, and
 * that the home and XDG paths lie in the test's own tree.
 */
#include "tests/Support/Async.h"
#include "tests/Support/TestEnvironment.h"

#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

using namespace Tavrel::Testing;

namespace {

QCoro::Task<int> answerLater()
{
    QTimer timer;
    timer.start(10ms);
    co_await timer;
    co_return 42;
}

} // namespace

TEST(Harness, RunsACoroutineToCompletion)
{
    EXPECT_EQ(runTask(answerLater()), 42);
}

TEST(Harness, EachTestHasItsOwnXdgTree)
{
    const QString home = testHome();
    // Any path starts with an empty string, so an empty home would let the prefix checks pass.
    ASSERT_FALSE(home.isEmpty());
    EXPECT_EQ(QDir::homePath(), home);
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).startsWith(home));
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).startsWith(home));
}
