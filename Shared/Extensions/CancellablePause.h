#pragma once

#include "Shared/Http/CancellationToken.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <chrono>

namespace Tavrel::Shared::Extensions {

// A pause on the awaiting thread's event loop that ends early when either token is cancelled or, when `guarded`,
// once `caller` is gone (at once when it is gone already).
class CancellablePause
{
public:
    CancellablePause() = delete;

    static QCoro::Task<> wait(std::chrono::milliseconds delay, Http::CancellationToken cancellation,
                              QPointer<QObject> caller = {}, bool guarded = false,
                              Http::CancellationToken also = {});
};

} // namespace Tavrel::Shared::Extensions
