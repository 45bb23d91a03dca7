/*
 * Describes the JSON form of a tab with an id: its own field, then the base class's.
 */
#include "Shared/Models/IdTabState.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models {

const Json::Fields<IdTabState> &IdTabState::jsonFields()
{
    static const Json::Fields<IdTabState> fields{
        Json::field("id", &IdTabState::id),
        Json::base<TabState>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models
