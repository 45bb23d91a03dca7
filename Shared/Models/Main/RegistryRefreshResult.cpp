/*
 * Places the refreshed index, a nested RegistryIndex object, ahead of the shared answer members.
 */
#include "Shared/Models/Main/RegistryRefreshResult.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<RegistryRefreshResult> &RegistryRefreshResult::jsonFields()
{
    static const Json::Fields<RegistryRefreshResult> fields{
        Json::field("index", &RegistryRefreshResult::index),
        Json::base<GenericApiResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
