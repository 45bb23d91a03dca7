/*
 * Describes the innermost level of an index, one published version of a plug-in.
 */
#include "Shared/Models/Main/RegistryIndexPluginArtifact.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<RegistryIndexPluginArtifact> &RegistryIndexPluginArtifact::jsonFields()
{
    // `version` is read from the record itself, apart from the key under which the enclosing map
    // files it; nothing here compares the two. `published_at` stays at midnight UTC on 1 January
    // of year 1 when nothing is read into it.
    static const Json::Fields<RegistryIndexPluginArtifact> fields{
        Json::field("artifact", &RegistryIndexPluginArtifact::artifact),
        Json::field("author", &RegistryIndexPluginArtifact::author),
        Json::field("description", &RegistryIndexPluginArtifact::description),
        Json::field("name", &RegistryIndexPluginArtifact::name),
        Json::field("published_at", &RegistryIndexPluginArtifact::published_at),
        Json::field("sha256", &RegistryIndexPluginArtifact::sha256),
        Json::field("version", &RegistryIndexPluginArtifact::version),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
