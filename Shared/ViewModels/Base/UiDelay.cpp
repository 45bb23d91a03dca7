#include "Shared/ViewModels/Base/UiDelay.h"

#include <qcoro/qcorotimer.h>

namespace Tavrel::Shared::ViewModels {

UiDelay::Function UiDelay::timer()
{
    return [](std::chrono::milliseconds delay) -> QCoro::Task<> { co_await QCoro::sleepFor(delay); };
}

} // namespace Tavrel::Shared::ViewModels
