/*
 * Gives the tab kind its JSON mapping, through an EnumNameConverter, and ties each derived tab
 * state to the number that identifies it.
 */
#include "Shared/Models/TabState.h"

#include "Shared/Json/EnumNameConverter.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/ArchiveTabState.h"
#include "Shared/Models/IdTabState.h"
#include "Shared/Models/SearchTabState.h"

namespace Tavrel::Shared::Models {

const Json::Fields<TabState> &TabState::jsonFields()
{
    static const Json::Fields<TabState> fields{
        Json::field("tab", &TabState::tab, Json::EnumNameConverter{}),
    };
    return fields;
}

// A new derived state needs an entry here with an unused number. TabState itself is not listed,
// since a plain one carries no "$type".
const Json::Subtypes<TabState> &TabState::jsonSubtypes()
{
    // The numbers are the session file's; they must never change.
    static const Json::Subtypes<TabState> subtypes{
        "$type",
        Json::subtype<IdTabState>(0),
        Json::subtype<ArchiveTabState>(1),
        Json::subtype<SearchTabState>(2),
    };
    return subtypes;
}

} // namespace Tavrel::Shared::Models
