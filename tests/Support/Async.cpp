/*
 * Ends the whole test process with a message on stderr once a task has outlasted its time-out.
 */
#include "tests/Support/Async.h"

#include <cstdio>
#include <cstdlib>

namespace Tavrel::Testing::Detail {

void taskTimedOut(std::chrono::milliseconds timeout)
{
    std::fprintf(stderr, "FATAL: a task did not finish within %lld ms\n", static_cast<long long>(timeout.count()));
    std::fflush(stderr);
    std::abort();
}

} // namespace Tavrel::Testing::Detail
