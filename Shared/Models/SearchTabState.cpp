/*
 * Maps the tab's search under its own key and adds the TabState mapping, which brings in the tab
 * kind.
 */
#include "Shared/Models/SearchTabState.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models {

const Json::Fields<SearchTabState> &SearchTabState::jsonFields()
{
    static const Json::Fields<SearchTabState> fields{
        Json::field("search", &SearchTabState::search),
        Json::base<TabState>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models
