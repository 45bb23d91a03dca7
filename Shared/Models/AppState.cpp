/*
 * Ties the open tabs to the JSON key "tabs" in a table built once.
 */
#include "Shared/Models/AppState.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models {

const Json::Fields<AppState> &AppState::jsonFields()
{
    static const Json::Fields<AppState> fields{
        Json::field("tabs", &AppState::tabs),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models
