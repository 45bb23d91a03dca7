#include "Shared/ViewModels/Base/UiDelay.h"
#include "tests/Support/Async.h"

#include <gtest/gtest.h>

#include <QThread>

namespace Tavrel::Testing {
namespace {

// The real pause goes on in the thread that awaited it, which is where view models change their properties.
TEST(UiDelay, TheTimerResumesOnTheAwaitingThread)
{
    const Shared::ViewModels::UiDelay::Function delay = Shared::ViewModels::UiDelay::timer();
    QThread *resumedOn = nullptr;
    auto pause = [&delay, &resumedOn]() -> QCoro::Task<> {
        co_await delay(std::chrono::milliseconds(0));
        resumedOn = QThread::currentThread();
    };
    QCoro::Task<> task = pause();
    runTask(std::move(task));
    EXPECT_EQ(resumedOn, QThread::currentThread());
}

} // namespace
} // namespace Tavrel::Testing
