/*
 * Puts the registry list ahead of the shared answer members; each entry of the list is described
 * by Registry's own table.
 */
#include "Shared/Models/Main/RegistriesResult.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<RegistriesResult> &RegistriesResult::jsonFields()
{
    static const Json::Fields<RegistriesResult> fields{
        Json::field("registries", &RegistriesResult::registries),
        Json::base<GenericApiResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
