#pragma once

#include <jxl/resizable_parallel_runner.h>

namespace Tavrel::Bindings::JpegXL {

// libjxl_threads' resizable thread pool, by the published names and signatures.
struct JxlThreadsFunctions
{
    decltype(&::JxlResizableParallelRunner) JxlResizableParallelRunner = nullptr;
    decltype(&::JxlResizableParallelRunnerCreate) JxlResizableParallelRunnerCreate = nullptr;
    decltype(&::JxlResizableParallelRunnerSetThreads) JxlResizableParallelRunnerSetThreads = nullptr;
    decltype(&::JxlResizableParallelRunnerSuggestThreads) JxlResizableParallelRunnerSuggestThreads = nullptr;
    decltype(&::JxlResizableParallelRunnerDestroy) JxlResizableParallelRunnerDestroy = nullptr;
};

// The binding of libjxl_threads. It has no loading of its own: Jxl opens the library with libjxl, and this is
// loaded exactly when Jxl is.
class JxlThreads
{
public:
    JxlThreads() = delete;

    [[nodiscard]] static bool isLoaded();
    // The functions of the loaded library; only while isLoaded().
    [[nodiscard]] static const JxlThreadsFunctions &functions();
};

} // namespace Tavrel::Bindings::JpegXL
