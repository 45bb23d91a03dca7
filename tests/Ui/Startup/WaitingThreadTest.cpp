#include "Desktop/WaitingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Tavrel::Testing {
namespace {

using Ui::Desktop::WaitingThread;

TEST(WaitingThreadTest, RunsTheFirstWorkGivenOnItsOwnThread)
{
    std::thread::id where;
    int runs = 0;
    WaitingThread thread;
    thread.run([&] {
        where = std::this_thread::get_id();
        ++runs;
    });
    thread.run([&] { runs += 10; });
    thread.join();
    thread.join();
    EXPECT_EQ(runs, 1);
    EXPECT_NE(where, std::thread::id());
    EXPECT_NE(where, std::this_thread::get_id());
}

// One given nothing ends with its owner, and work given after its join is not run.
TEST(WaitingThreadTest, EndsWhenGivenNothing)
{
    std::atomic_int runs = 0;
    { const WaitingThread idle; }
    WaitingThread joined;
    joined.join();
    joined.run([&] { ++runs; });
    joined.join();
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace Tavrel::Testing
