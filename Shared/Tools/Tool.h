#pragma once

#include "Shared/Tools/ToolProgress.h"
#include "Shared/Tools/ToolResult.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <type_traits>

namespace Tavrel::Shared::Tools {

// A long-running tool: given its parameters and a number of threads it runs to a result, telling how far it is
// through a progress sink. The sink is a tool view model's reporter as it comes, so a page shows the progress of the
// tool it started without glue.
template<typename TStatus, typename TParams, typename TResult, typename TTexts>
    requires std::is_enum_v<TStatus>
class Tool
{
public:
    using Status = TStatus;
    using Params = TParams;
    using Progress = ToolProgress<TStatus>;
    using ProgressSink = std::function<void(const Progress &)>;
    using Result = ToolResult<TResult, TTexts>;

    virtual ~Tool() = default;

    Tool(const Tool &) = delete;
    Tool &operator=(const Tool &) = delete;

    // An empty sink is allowed: the run then reports to nobody.
    [[nodiscard]] virtual QCoro::Task<Result> run(TParams params, int threads, ProgressSink progress) = 0;

protected:
    Tool() = default;

    // -1 in a count leaves the value the page shows as it is.
    static void report(const ProgressSink &progress, TStatus status, int maxProgress = -1, int current = -1,
                       int maxSteps = -1, int step = -1, std::chrono::milliseconds time = {})
    {
        if (progress)
            progress(Progress{status, maxProgress, current, maxSteps, step, time});
    }
};

} // namespace Tavrel::Shared::Tools
