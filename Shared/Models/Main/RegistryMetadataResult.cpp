/*
 * Chains two levels of bases: `registry` first, then RegistryResult with its `id`, which in turn
 * brings in `operation`, `success` and `error`.
 */
#include "Shared/Models/Main/RegistryMetadataResult.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<RegistryMetadataResult> &RegistryMetadataResult::jsonFields()
{
    static const Json::Fields<RegistryMetadataResult> fields{
        Json::field("registry", &RegistryMetadataResult::registry),
        Json::base<RegistryResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
