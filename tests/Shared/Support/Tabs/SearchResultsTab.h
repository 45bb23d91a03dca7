#pragma once

#include "Shared/Models/Main/Category.h"
#include "Shared/Models/SearchState.h"
#include "tests/Shared/Support/Tabs/StandInTab.h"

namespace Tavrel::Testing {

// Stands in for the desktop's search tab: id "Search_" and a random non-negative number, or the category's id
// for a search in a category; its saved state is the search it shows.
class SearchResultsTab : public StandInTab
{
public:
    SearchResultsTab();
    explicit SearchResultsTab(const QString &query);
    explicit SearchResultsTab(const Shared::Models::Main::Category &category);
    explicit SearchResultsTab(const Shared::Models::SearchState &state);

    [[nodiscard]] std::shared_ptr<Shared::Models::TabState> getTabState() const override;

    [[nodiscard]] const Shared::Models::SearchState &search() const { return m_search; }

private:
    Shared::Models::SearchState m_search;
};

} // namespace Tavrel::Testing
