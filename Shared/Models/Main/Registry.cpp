/*
 * Lists the id and the two time stamps, kept as plain integers, before the members that
 * BaseRegistry contributes.
 */
#include "Shared/Models/Main/Registry.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<Registry> &Registry::jsonFields()
{
    static const Json::Fields<Registry> fields{
        Json::field("id", &Registry::id),
        Json::field("created", &Registry::created),
        Json::field("updated", &Registry::updated),
        Json::base<BaseRegistry>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
