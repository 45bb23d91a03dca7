/*
 * Builds a Throttle from the given action and context, adding no behaviour itself.
 */
#include "Shared/Extensions/NotRx.h"

#include <utility>

namespace Tavrel::Shared::Extensions {

Throttle NotRx::createThrottledEvent(Throttle::Action action, QObject *context)
{
    return Throttle(std::move(action), context);
}

} // namespace Tavrel::Shared::Extensions
