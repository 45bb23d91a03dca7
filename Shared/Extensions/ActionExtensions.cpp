/*
 * Supplies the starter that debounce() uses when it is given none, handing delay, token and
 * callback on to the shared scheduler.
 */
#include "Shared/Extensions/ActionExtensions.h"

#include "Shared/Extensions/DelayScheduler.h"

namespace Tavrel::Shared::Extensions {

ActionExtensions::DelayStarter ActionExtensions::defaultDelayStarter()
{
    return [](std::chrono::milliseconds delay, Http::CancellationToken token, std::function<void()> onElapsed) {
        DelayScheduler::shared().start(delay, std::move(token), std::move(onElapsed));
    };
}

} // namespace Tavrel::Shared::Extensions
