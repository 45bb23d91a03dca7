#pragma once

#include "Shared/Models/EnumNameTable.h"

#include <QtGlobal>

#include <array>

namespace Tavrel::Shared::Models::Main {

// The kinds of plug-in a server runs; a plug-in list is asked for by kind (its name in lower case). Written by name in
// JSON (EnumNameTable).
enum class PluginType : qint32 {
    Login = 0,
    Metadata = 1,
    Script = 2,
    Download = 3,
    All = 4,
};

[[nodiscard]] constexpr std::array<EnumName<PluginType>, 5> enumNames(PluginType)
{
    return {{
        {PluginType::Login, "Login"},
        {PluginType::Metadata, "Metadata"},
        {PluginType::Script, "Script"},
        {PluginType::Download, "Download"},
        {PluginType::All, "All"},
    }};
}

[[nodiscard]] constexpr const char *enumTypeName(PluginType)
{
    return "PluginType";
}

} // namespace Tavrel::Shared::Models::Main
