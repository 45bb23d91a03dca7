#pragma once

#include "Shared/Models/Main/GenericApiResult.h"
#include "Shared/Models/Main/PluginResultData.h"

#include <QString>

#include <optional>

namespace Tavrel::Shared::Models::Main {

// The answer of a plug-in run.
class UsePluginResult : public GenericApiResult
{
public:
    // Absent when the run failed before proposing anything.
    std::optional<PluginResultData> data;
    QString type;

    static const Json::Fields<UsePluginResult> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
