/*
 * Maps a chapter's name and starting page to JSON through one static table that later calls reuse.
 */
#include "Shared/Models/Main/TocEntry.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<TocEntry> &TocEntry::jsonFields()
{
    static const Json::Fields<TocEntry> fields{
        Json::field("name", &TocEntry::name),
        Json::field("page", &TocEntry::page),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
