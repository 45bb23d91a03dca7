/*
 * Maps a saved search to JSON through one static table. Two entries are not plain pairs: the key
 * "new" fills newOnly, and orderBy passes through an EnumNameConverter instead of the default
 * handling for its type.
 */
#include "Shared/Models/SearchState.h"

#include "Shared/Json/EnumNameConverter.h"
#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models {

const Json::Fields<SearchState> &SearchState::jsonFields()
{
    static const Json::Fields<SearchState> fields{
        Json::field("query", &SearchState::query),
        Json::field("page", &SearchState::page),
        Json::field("new", &SearchState::newOnly),
        Json::field("untagged", &SearchState::untagged),
        Json::field("sortBy", &SearchState::sortBy),
        Json::field("orderBy", &SearchState::orderBy, Json::EnumNameConverter{}),
        Json::field("category", &SearchState::category),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models
