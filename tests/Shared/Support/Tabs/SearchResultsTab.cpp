/*
 * Builds search tabs whose four constructors differ in the tab id and in which part of the search
 * they fill in. The search is set only at construction, and getTabState() wraps it for saving.
 */
#include "tests/Shared/Support/Tabs/SearchResultsTab.h"

#include "Shared/Models/SearchTabState.h"

#include <QRandomGenerator>

#include <limits>

namespace Tavrel::Testing {

namespace {
QString randomId()
{
    return QStringLiteral("Search_%1").arg(QRandomGenerator::global()->bounded(std::numeric_limits<int>::max()));
}
} // namespace

SearchResultsTab::SearchResultsTab() : StandInTab(randomId()) {}

SearchResultsTab::SearchResultsTab(const QString &query) : StandInTab(randomId())
{
    m_search.query = query;
}

// The id is fixed by the category, so two tabs for category "7" are both "Search_7", unlike the
// random ids elsewhere.
SearchResultsTab::SearchResultsTab(const Shared::Models::Main::Category &category)
    : StandInTab(QStringLiteral("Search_") + category.id)
{
    m_search.category = category.id;
}

SearchResultsTab::SearchResultsTab(const Shared::Models::SearchState &state)
    : StandInTab(randomId())
    , m_search(state)
{
}

std::shared_ptr<Shared::Models::TabState> SearchResultsTab::getTabState() const
{
    return std::make_shared<Shared::Models::SearchTabState>(m_search);
}

} // namespace Tavrel::Testing
