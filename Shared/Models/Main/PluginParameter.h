#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Main/PluginParameterType.h"

#include <QString>

namespace Tavrel::Shared::Models::Main {

// One parameter a plug-in takes.
class PluginParameter
{
public:
    // May be absent.
    QString name;
    QString desc;
    PluginParameterType type = PluginParameterType::Bool;

    static const Json::Fields<PluginParameter> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
