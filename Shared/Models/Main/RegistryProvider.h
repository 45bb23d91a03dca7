/*
 * Names the kinds of registry host and supplies the name table that EnumNameTable works from.
 */
#pragma once

#include "Shared/Models/EnumNameTable.h"

#include <QtGlobal>

#include <array>

namespace Tavrel::Shared::Models::Main {

// Where a plug-in registry is hosted. Written by name in JSON (EnumNameTable).
enum class RegistryProvider : qint32 {
    Github = 0,
    Gitlab = 1,
    Gitea = 2,
    CDN = 3,
    Local = 4,
};

// The argument is there for its type: it picks this overload, and its value is unused. A new
// enumerator needs a row here and a larger array size.
[[nodiscard]] constexpr std::array<EnumName<RegistryProvider>, 5> enumNames(RegistryProvider)
{
    return {{
        {RegistryProvider::Github, "Github"},
        {RegistryProvider::Gitlab, "Gitlab"},
        {RegistryProvider::Gitea, "Gitea"},
        {RegistryProvider::CDN, "CDN"},
        {RegistryProvider::Local, "Local"},
    }};
}

[[nodiscard]] constexpr const char *enumTypeName(RegistryProvider)
{
    return "RegistryProvider";
}

} // namespace Tavrel::Shared::Models::Main
