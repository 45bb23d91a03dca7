/*
 * Lists the cleared flag, then RegistryResult's members. The flag takes BoolConverter, as
 * `success` does, so 0/1 or text is accepted as well as true/false.
 */
#include "Shared/Models/Main/RegistryUpdatedResult.h"

#include "Shared/Converters/BoolConverter.h"
#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<RegistryUpdatedResult> &RegistryUpdatedResult::jsonFields()
{
    static const Json::Fields<RegistryUpdatedResult> fields{
        Json::field("index_cleared", &RegistryUpdatedResult::index_cleared, Converters::BoolConverter{}),
        Json::base<RegistryResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
