#pragma once

#include "Shared/Http/CancellationToken.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Tavrel::Shared::Extensions {

class ActionExtensions
{
public:
    ActionExtensions() = delete;

    // Starts a delay that calls onElapsed when it ends, unless the token is cancelled first. The default runs on
    // DelayScheduler::shared(); tests hand in one they drive themselves.
    using DelayStarter =
        std::function<void(std::chrono::milliseconds, Http::CancellationToken, std::function<void()>)>;

    [[nodiscard]] static DelayStarter defaultDelayStarter();

    // The debounced form of an action: every call cancels the run that an earlier call left pending and starts
    // a new delay, so after a burst the action runs once, `delay` after the last call, with that call's
    // arguments. The argument types are named: debounce<int, QString>(action, 500ms). Runs happen on a worker
    // thread, never on the caller's: an action that touches view state posts to the UI thread itself. Copies
    // of the result share one pending run.
    template<typename... Args>
    [[nodiscard]] static std::function<void(Args...)>
    debounce(std::type_identity_t<std::function<void(Args...)>> action, std::chrono::milliseconds delay,
             DelayStarter startDelay = {})
    {
        if (!startDelay)
            startDelay = defaultDelayStarter();
        auto pending = std::make_shared<Pending>();
        return [pending, action = std::move(action), delay, startDelay = std::move(startDelay)](Args... args) {
            Http::CancellationToken token;
            std::optional<Http::CancellationToken> previous;
            {
                std::lock_guard lock(pending->mutex);
                previous = std::exchange(pending->token, token);
            }
            if (previous)
                previous->cancel();
            startDelay(delay, token,
                       [action, arguments = std::tuple<std::decay_t<Args>...>(std::move(args)...)]() mutable {
                           if (action)
                               std::apply(action, std::move(arguments));
                       });
        };
    }

private:
    struct Pending
    {
        // Calls are expected from one thread; the lock only keeps a stray call from another one well defined.
        std::mutex mutex;
        std::optional<Http::CancellationToken> token;
    };
};

} // namespace Tavrel::Shared::Extensions
