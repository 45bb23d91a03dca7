#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Enums.h"

#include <QString>

namespace Tavrel::Shared::Models {

// A search as a search tab saves it: text, page of results, filters, sort key (empty for the server's
// default), order and category id (none for no category).
class SearchState
{
public:
    SearchState() = default;
    SearchState(const QString &query, int page, bool newOnly, bool untagged, const QString &sortBy, Order orderBy,
                const QString &category)
        : query(query)
        , page(page)
        , newOnly(newOnly)
        , untagged(untagged)
        , sortBy(sortBy)
        , orderBy(orderBy)
        , category(category)
    {
    }

    QString query;
    int page = 0;
    // Saved as "new"; the word is taken in C++.
    bool newOnly = false;
    bool untagged = false;
    QString sortBy;
    Order orderBy = Order::Ascending;
    QString category;

    friend bool operator==(const SearchState &, const SearchState &) = default;

    static const Json::Fields<SearchState> &jsonFields();
};

} // namespace Tavrel::Shared::Models
