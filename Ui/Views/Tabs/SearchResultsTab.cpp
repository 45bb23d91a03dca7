/*
 * Builds search tabs around one content object, to which refreshes and requests for the tab's
 * state are passed on. The other constructors first delegate to the default one, which makes the
 * content and sets a random id and the standard header. They then start from a query, a search
 * state or a category.
 */
#include "Ui/Views/Tabs/SearchResultsTab.h"

#include "Shared/Models/SearchTabState.h"
#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Resources/ResourceLoader.h"

#include <QRandomGenerator>

#include <limits>

namespace Tavrel::Ui::Views::Tabs {

SearchResultsTab::SearchResultsTab() : m_content(new Content::SearchResults(this))
{
    setCustomTabId(randomTabId());
    setHeader(Resources::ResourceLoader::lookUp(QStringLiteral("Tabs/SearchResults/Tab/Header")));
}

SearchResultsTab::SearchResultsTab(const QString &query) : SearchResultsTab()
{
    m_content->list()->search(query);
}

SearchResultsTab::SearchResultsTab(const Shared::Models::SearchState &state) : SearchResultsTab()
{
    m_content->list()->search(state);
}

SearchResultsTab::SearchResultsTab(const Shared::Models::Main::Category &category) : SearchResultsTab()
{
    // Replaces the random id and standard header from the delegated constructor; the same category
    // id gives the same tab id each time.
    setCustomTabId(QStringLiteral("Search_") + category.id);
    setHeader(category.name);
    m_content->list()->data()->setCategory(category);
}

SearchResultsTab::~SearchResultsTab() = default;

QUrl SearchResultsTab::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Tabs/SearchResultsTabView.qml"));
}

std::shared_ptr<Shared::Models::TabState> SearchResultsTab::getTabState() const
{
    return m_content->list()->tabState();
}

void SearchResultsTab::refreshCommand()
{
    m_content->refreshCommand();
}

QString SearchResultsTab::randomTabId()
{
    // bounded excludes its upper limit, so the limit is one above the largest qint32 and
    // 2147483647 can still be drawn. The sum is unsigned because it would overflow a qint32.
    const quint32 number = QRandomGenerator::global()->bounded(
        static_cast<quint32>(std::numeric_limits<qint32>::max()) + 1U);
    return QStringLiteral("Search_") + QString::number(number);
}

} // namespace Tavrel::Ui::Views::Tabs
