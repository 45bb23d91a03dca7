#include "Shared/Extensions/RetrySchedule.h"

#include <gtest/gtest.h>

#include <vector>

using Tavrel::Shared::Extensions::RetrySchedule;
using namespace std::chrono_literals;

namespace {

TEST(RetryScheduleTest, PausesStartShortDoubleAndStopAtTheLongest)
{
    const RetrySchedule schedule;
    const std::vector<std::chrono::milliseconds> expected{250ms, 500ms, 1000ms, 2000ms, 4000ms, 5000ms, 5000ms};
    for (int retry = 0; retry < int(expected.size()); ++retry)
        EXPECT_EQ(schedule.pause(retry), expected[std::size_t(retry)]) << "retry " << retry;
    // However long a budget runs, the pause neither overflows nor passes the cap.
    EXPECT_EQ(schedule.pause(1000), 5000ms);
}

TEST(RetryScheduleTest, OddSchedulesStayWithinTheirBounds)
{
    struct Case
    {
        RetrySchedule schedule;
        int retry;
        std::chrono::milliseconds pause;
    };
    const Case cases[] = {
        {{0ms, 5000ms}, 3, 0ms},          // no pause at all
        {{3000ms, 1000ms}, 0, 1000ms},    // a first pause past the cap is the cap
        {{1ms, 4ms}, 10, 4ms},
        {{250ms, -1ms}, 2, 0ms},          // a negative cap means no pause
        {{-5ms, 5000ms}, 0, 0ms},
        {{250ms, 5000ms}, -1, 250ms},     // before the first retry: the first pause
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.schedule.pause(c.retry), c.pause) << c.schedule.first.count() << "/" << c.schedule.longest.count()
                                                      << " retry " << c.retry;
}

} // namespace
