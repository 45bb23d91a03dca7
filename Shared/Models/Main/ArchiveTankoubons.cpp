/*
 * Ties the tankoubon ids to their key; they are plain texts, so unlike the categories of an
 * archive they need no field table.
 */
#include "Shared/Models/Main/ArchiveTankoubons.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<ArchiveTankoubons> &ArchiveTankoubons::jsonFields()
{
    static const Json::Fields<ArchiveTankoubons> fields{
        Json::field("tankoubons", &ArchiveTankoubons::tankoubons),
        Json::base<GenericApiResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
