#pragma once

#include "Shared/Models/SearchState.h"
#include "Shared/Models/TabState.h"

namespace Tavrel::Shared::Models {

// A search results tab and the search it shows.
class SearchTabState : public TabState
{
public:
    SearchTabState()
        : TabState(Tab::SearchResults)
    {
    }
    explicit SearchTabState(const SearchState &search)
        : TabState(Tab::SearchResults)
        , search(search)
    {
    }

    SearchState search;

    static const Json::Fields<SearchTabState> &jsonFields();
};

} // namespace Tavrel::Shared::Models
