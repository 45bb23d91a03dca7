#include "Shared/Extensions/RetrySchedule.h"

#include <algorithm>

namespace Tavrel::Shared::Extensions {

std::chrono::milliseconds RetrySchedule::pause(int retry) const
{
    const std::chrono::milliseconds cap = std::max(longest, std::chrono::milliseconds(0));
    std::chrono::milliseconds pause = std::clamp(first, std::chrono::milliseconds(0), cap);
    // Doubling stops at the cap, so no retry count can overflow it.
    for (int i = 0; i < retry && pause < cap; ++i)
        pause = std::min(pause * 2, cap);
    return pause;
}

} // namespace Tavrel::Shared::Extensions
