#include "Desktop/TerminationSignals.h"
#include "tests/Support/Async.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <pthread.h>

namespace Tavrel::Testing {
namespace {

using Ui::Desktop::TerminationSignals;

// A signal that comes while the program still starts, before the window and its event loop exist, is kept for
// the orderly close rather than ending the process.
TEST(TerminationSignalsTest, ASignalBeforeTheWindowExistsClosesTheProgramOnceItDoes)
{
    struct Case
    {
        const char *name;
        std::function<void()> signalBeforeStart;
    };
    const Case cases[] = {
        {"sent once the handlers are in place",
         [] {
             ASSERT_TRUE(TerminationSignals::install());
             std::raise(SIGTERM);
         }},
        {"sent before, while the signal was blocked by whoever started the program",
         [] {
             sigset_t blocked;
             sigemptyset(&blocked);
             sigaddset(&blocked, SIGTERM);
             ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, nullptr), 0);
             std::raise(SIGTERM);
             ASSERT_TRUE(TerminationSignals::install());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.signalBeforeStart();
        if (::testing::Test::HasFatalFailure())
            return;
        int closes = 0;
        {
            TerminationSignals termination([&closes] { ++closes; });
            ASSERT_TRUE(termination.installed());
            EXPECT_TRUE(spinUntil([&closes] { return closes > 0; }));
        }
        EXPECT_EQ(closes, 1);
    }
}

} // namespace
} // namespace Tavrel::Testing
