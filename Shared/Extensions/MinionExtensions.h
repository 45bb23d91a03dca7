#pragma once

#include "Shared/Http/CancellationToken.h"
#include "Shared/Models/Main/MinionJob.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <chrono>

namespace Tavrel::Shared::Extensions {

// Waiting for a job of the server (a thumbnail being made, pages being extracted).
class MinionExtensions
{
public:
    MinionExtensions() = delete;

    struct WaitLimits
    {
        std::chrono::milliseconds pollInterval{100};
        // A job the server never ends (a stuck worker, a job it forgot) must not keep a card or the reader
        // polling for the rest of the run.
        std::chrono::milliseconds giveUpAfter{std::chrono::minutes(10)};
    };

    // Asks for the job's status every `limits.pollInterval` until it is "finished" (true) or "failed" (false).
    // Also false, without another request, on a failed status request (after its notification), on a status
    // without a state, on cancellation, at the program's end (DetachedCommand::stopping()), once `caller` (when
    // given) has been destroyed, and when
    // `limits.giveUpAfter` has passed without a final state. Cancelling, or destroying the caller, also cuts the
    // pause between two polls short.
    static QCoro::Task<bool> waitForMinionJob(Models::Main::MinionJob job, Http::CancellationToken cancellation = {},
                                              QObject *caller = nullptr);
    static QCoro::Task<bool> waitForMinionJob(Models::Main::MinionJob job, Http::CancellationToken cancellation,
                                              QObject *caller, WaitLimits limits);
};

} // namespace Tavrel::Shared::Extensions
