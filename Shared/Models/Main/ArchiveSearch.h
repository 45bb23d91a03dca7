#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Main/ArchiveIdOnly.h"

#include <QList>

namespace Tavrel::Shared::Models::Main {

// The answer of a search: one page of archives by id, in the server's order, and the number of matches.
class ArchiveSearch
{
public:
    QList<ArchiveIdOnly> data;
    // Archives that match the search: the total for paging.
    int recordsFiltered = 0;
    int recordsTotal = 0;

    static const Json::Fields<ArchiveSearch> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
