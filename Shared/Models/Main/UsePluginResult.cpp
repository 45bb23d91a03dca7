/*
 * Maps a plug-in run's optional data and its type to JSON, and adds the GenericApiResult mapping
 * for the members it inherits.
 */
#include "Shared/Models/Main/UsePluginResult.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<UsePluginResult> &UsePluginResult::jsonFields()
{
    static const Json::Fields<UsePluginResult> fields{
        Json::field("data", &UsePluginResult::data),
        Json::field("type", &UsePluginResult::type),
        Json::base<GenericApiResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
