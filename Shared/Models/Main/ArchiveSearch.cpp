/*
 * Describes the search answer under the server's key names; the entries of "data" are
 * ArchiveIdOnly records, which have a field table of their own.
 */
#include "Shared/Models/Main/ArchiveSearch.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<ArchiveSearch> &ArchiveSearch::jsonFields()
{
    static const Json::Fields<ArchiveSearch> fields{
        Json::field("data", &ArchiveSearch::data),
        Json::field("recordsFiltered", &ArchiveSearch::recordsFiltered),
        Json::field("recordsTotal", &ArchiveSearch::recordsTotal),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
