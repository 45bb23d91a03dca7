/*
 * Describes the middle level of an index: a plug-in, its type written by name, and a map keyed by
 * version, so that one version holds one artifact.
 */
#include "Shared/Models/Main/RegistryIndexPlugin.h"

#include "Shared/Json/Json.h"
#include "Shared/Models/EnumNameTable.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<RegistryIndexPlugin> &RegistryIndexPlugin::jsonFields()
{
    static const Json::Fields<RegistryIndexPlugin> fields{
        Json::field("namespace", &RegistryIndexPlugin::_namespace),
        Json::field("type", &RegistryIndexPlugin::type, EnumNameTable{}),
        Json::field("versions", &RegistryIndexPlugin::versions),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
