/*
 * Adds `id` to the shared answer members; derived answers name this record as their base instead
 * of listing `id` again.
 */
#include "Shared/Models/Main/RegistryResult.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<RegistryResult> &RegistryResult::jsonFields()
{
    static const Json::Fields<RegistryResult> fields{
        Json::field("id", &RegistryResult::id),
        Json::base<GenericApiResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
