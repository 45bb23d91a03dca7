#pragma once

#include <chrono>

namespace Tavrel::Shared::Extensions {

// The pauses between the tries of a request the server is not ready to answer: `first`, doubling with every
// retry, never longer than `longest`. A server that is busy gets room to finish instead of a burst of requests.
struct RetrySchedule
{
    std::chrono::milliseconds first{250};
    std::chrono::milliseconds longest{5000};

    // The pause before retry `retry` (0: the one after the first try). Never negative.
    [[nodiscard]] std::chrono::milliseconds pause(int retry) const;
};

} // namespace Tavrel::Shared::Extensions
