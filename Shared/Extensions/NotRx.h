#pragma once

#include "Shared/Extensions/Throttle.h"

namespace Tavrel::Shared::Extensions {

// Small stand-ins for the reactive operators the program needs, without a reactive library.
class NotRx
{
public:
    NotRx() = delete;

    // A throttle around `action` (see Throttle): requests while a run is under way coalesce into one more run.
    // With a context, runs happen on the context's thread.
    [[nodiscard]] static Throttle createThrottledEvent(Throttle::Action action, QObject *context = nullptr);
};

} // namespace Tavrel::Shared::Extensions
