/*
 * Describes the top level of an index; below it, `plugins` nests RegistryIndexPlugin records, and
 * those hold one RegistryIndexPluginArtifact for each version.
 */
#include "Shared/Models/Main/RegistryIndex.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<RegistryIndex> &RegistryIndex::jsonFields()
{
    static const Json::Fields<RegistryIndex> fields{
        Json::field("generated_at", &RegistryIndex::generated_at),
        Json::field("version", &RegistryIndex::version),
        Json::field("plugins", &RegistryIndex::plugins),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
