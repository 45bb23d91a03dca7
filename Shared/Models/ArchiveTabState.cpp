/*
 * Lists the JSON keys of an archive tab, its own three first and those of IdTabState after them,
 * in a table built on first use.
 */
#include "Shared/Models/ArchiveTabState.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models {

const Json::Fields<ArchiveTabState> &ArchiveTabState::jsonFields()
{
    static const Json::Fields<ArchiveTabState> fields{
        Json::field("page", &ArchiveTabState::page),
        Json::field("wasOpen", &ArchiveTabState::wasOpen),
        Json::field("next", &ArchiveTabState::next),
        Json::base<IdTabState>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models
