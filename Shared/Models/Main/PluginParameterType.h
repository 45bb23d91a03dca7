#pragma once

#include "Shared/Models/EnumNameTable.h"

#include <QtGlobal>

#include <array>

namespace Tavrel::Shared::Models::Main {

// The kinds of value a plug-in parameter takes. Written by name in JSON (EnumNameTable).
enum class PluginParameterType : qint32 {
    Bool = 0,
    String = 1,
    Int = 2,
};

[[nodiscard]] constexpr std::array<EnumName<PluginParameterType>, 3> enumNames(PluginParameterType)
{
    return {{
        {PluginParameterType::Bool, "Bool"},
        {PluginParameterType::String, "String"},
        {PluginParameterType::Int, "Int"},
    }};
}

[[nodiscard]] constexpr const char *enumTypeName(PluginParameterType)
{
    return "PluginParameterType";
}

} // namespace Tavrel::Shared::Models::Main
