/*
 * Maps the name and content of the release notes to JSON keys of the same names through one shared
 * static table.
 */
#include "Shared/Models/UpdateChangelog.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models {

const Json::Fields<UpdateChangelog> &UpdateChangelog::jsonFields()
{
    static const Json::Fields<UpdateChangelog> fields{
        Json::field("name", &UpdateChangelog::name),
        Json::field("content", &UpdateChangelog::content),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models
