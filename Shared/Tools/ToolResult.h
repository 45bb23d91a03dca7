#pragma once

namespace Tavrel::Shared::Tools {

// What a run of a tool ends with. A run that did not get to its end says so: an empty result alone would read as
// "nothing found".
template<typename TResult, typename TTexts>
struct ToolResult
{
    bool success = false;
    TResult result{};
    // What the tool has to tell about the run; on a failure, why it failed.
    TTexts texts{};
};

} // namespace Tavrel::Shared::Tools
