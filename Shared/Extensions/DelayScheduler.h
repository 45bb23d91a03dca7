#pragma once

#include "Shared/Http/CancellationToken.h"

#include <chrono>
#include <functional>
#include <memory>

namespace Tavrel::Shared::Extensions {

// Delays that end on a worker thread: one timer thread sleeps until the next deadline and hands what is due to
// the program's work pool. Nothing waits on a pool thread meanwhile, and a delay works whether or not the thread
// that started it runs an event loop.
//
// Thread-safe. Destroying the scheduler drops the delays that have not ended.
class DelayScheduler
{
public:
    using Clock = std::chrono::steady_clock;

    DelayScheduler();
    ~DelayScheduler();
    DelayScheduler(const DelayScheduler &) = delete;
    DelayScheduler &operator=(const DelayScheduler &) = delete;

    // The scheduler the program shares.
    [[nodiscard]] static DelayScheduler &shared();

    // Runs onElapsed on a pool thread once the delay has passed, unless the token is cancelled before. What
    // onElapsed raises is logged and dropped: a pool thread has nobody to hand it to.
    void start(std::chrono::milliseconds delay, Http::CancellationToken token, std::function<void()> onElapsed);

    // Delays started and neither ended nor cancelled.
    [[nodiscard]] int pendingCount() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace Tavrel::Shared::Extensions
