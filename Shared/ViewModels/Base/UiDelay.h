#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace Tavrel::Shared::ViewModels {

// The pauses a view model makes between showing a message and moving on. The view model awaits the function it
// was given, so tests hand in one that returns at once (and notes what it was asked for) instead of waiting.
class UiDelay
{
public:
    UiDelay() = delete;

    using Function = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    // A real wait on a timer of the calling thread; the awaiting coroutine goes on in that thread. At the
    // program's end it is cut short with DetachedCommand::Stopped, so that the step after the pause never runs.
    [[nodiscard]] static Function timer();
};

} // namespace Tavrel::Shared::ViewModels
