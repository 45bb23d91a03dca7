/*
 * Tests search tabs on two levels: built directly and inspected without a window, and opened
 * through the tab service in a window that talks to a fake server. The direct tests pin how a tab
 * gets its id and that its state survives saving and restoring. Searches by text get a random id
 * and so a tab each, while a category's id is derived from the category, which lets a second
 * request return to the open tab. The window tests follow a search from openTab to the request in
 * the server's log, which has to be cleared before the step it is meant to prove.
 */
#include "Ui/Views/Tabs/SearchResultsTab.h"

#include "Shared/Models/SearchTabState.h"
#include "tests/Ui/Pages/HostTabPageFixture.h"
#include "tests/Ui/Support/ServerRequests.h"
#include "tests/Ui/Services/DownloadFixture.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace Tavrel::Testing {

using Shared::Models::Order;
using Shared::Models::SearchState;
using Shared::Models::SearchTabState;
using Shared::Models::Tab;
using Shared::Models::Main::Category;
using Ui::Views::Tabs::SearchResultsTab;

// The tabs on their own, with the services their lists take in the container; nothing is shown.
class SearchResultsTabs : public DownloadFixture
{
};

TEST_F(SearchResultsTabs, EverySearchByTextGetsATabOfItsOwnAndACategoryOneTab)
{
    // Anchored at both ends and digits only, so the id of a category tab, such as
    // Search_SET_0123456789, does not match.
    const QRegularExpression randomId(QStringLiteral("^Search_[0-9]+$"));
    SearchState saved;
    // The same text as two of the tabs below, so an id worked out from the query would show up as
    // a repeat.
    saved.query = QStringLiteral("artist:someone");
    std::vector<std::unique_ptr<SearchResultsTab>> tabs;
    tabs.push_back(std::make_unique<SearchResultsTab>());
    tabs.push_back(std::make_unique<SearchResultsTab>());
    tabs.push_back(std::make_unique<SearchResultsTab>(QStringLiteral("artist:someone")));
    tabs.push_back(std::make_unique<SearchResultsTab>(QStringLiteral("artist:someone")));
    tabs.push_back(std::make_unique<SearchResultsTab>(saved));
    QStringList ids;
    for (const auto &tab : tabs) {
        EXPECT_TRUE(randomId.match(tab->customTabId()).hasMatch()) << tab->customTabId().toStdString();
        EXPECT_FALSE(ids.contains(tab->customTabId())) << tab->customTabId().toStdString();
        ids << tab->customTabId();
        EXPECT_EQ(tab->header(), QStringLiteral("Search"));
        EXPECT_EQ(tab->iconGlyph(), 0xE11A);
        // A search by text must not carry a category, which would narrow its results.
        EXPECT_TRUE(tab->tabContent()->list()->data()->categoryId().isEmpty());
    }
    // The number is a non-negative 32-bit one.
    for (const QString &id : std::as_const(ids)) {
        // Seven is the length of Search_. Reading 64 bits lets a number above 2147483647 parse and
        // then fail on its range.
        bool ok = false;
        const qint64 number = id.mid(7).toLongLong(&ok);
        EXPECT_TRUE(ok && number >= 0 && number <= std::numeric_limits<qint32>::max()) << id.toStdString();
    }

    Category category;
    category.id = QStringLiteral("SET_0123456789");
    category.name = QStringLiteral("A rather long category name that the strip cuts");
    const SearchResultsTab first(category);
    const SearchResultsTab second(category);
    // The prefix plus the category's own id, so two tabs made for one category share an id.
    EXPECT_EQ(first.customTabId(), QStringLiteral("Search_SET_0123456789"));
    EXPECT_EQ(second.customTabId(), first.customTabId());
    // The tab keeps the full name.
    EXPECT_EQ(first.header(), category.name);
    EXPECT_EQ(first.tabContent()->list()->data()->categoryId(), category.id);
    // The category travels in a field of its own and leaves the query empty.
    EXPECT_TRUE(first.tabContent()->list()->query().isEmpty());
}

TEST_F(SearchResultsTabs, ASearchSavedBeforeItWasShownIsTheOneItWasRestoredFrom)
{
    // A default state, one with a query, page and sorting filled in, and one with only a category.
    // The quotes, comma and minus sign in the second must come back exactly as they went in.
    const QList<SearchState> states{
        SearchState(),
        SearchState(QStringLiteral("female:\"long hair\", -artist:x"), 3, true, false, QStringLiteral("date_added"),
                    Order::Descending, QString()),
        SearchState(QString(), 1, false, true, QString(), Order::Ascending, QStringLiteral("SET_0000000001")),
    };
    for (const SearchState &state : states) {
        SearchResultsTab tab(state);
        // The cast gives null for another kind of state, hence the fatal check before it is used.
        const auto saved = std::dynamic_pointer_cast<SearchTabState>(tab.getTabState());
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->tab, Tab::SearchResults);
        EXPECT_TRUE(saved->search == state) << state.query.toStdString();
        EXPECT_EQ(tab.tabContent()->list()->searchText(), state.query);
    }

    SearchResultsTab byText(QStringLiteral("tag:x"));
    EXPECT_EQ(byText.tabContent()->list()->searchText(), QStringLiteral("tag:x"));
    const auto saved = std::dynamic_pointer_cast<SearchTabState>(byText.getTabState());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->tab, Tab::SearchResults);
}

// The tabs in the program's window against the fake server.
class SearchResultsTabWindow : public HostTabPageFixture
{
protected:
    // The filter of each search request logged since the log was last cleared. Filters are
    // decoded, because they may be percent-encoded in the address, so tests can compare them with
    // the text as typed.
    [[nodiscard]] QStringList searchFilters() const
    {
        QStringList filters;
        for (const Tools::FakeRequest &request : requestsTo(*m_server, QStringLiteral("/api/search")))
            filters << request.query.queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded);
        return filters;
    }

    // Whether one of the search views (one per open search tab) is in sight.
    [[nodiscard]] static bool shownView(QQuickItem *root)
    {
        // The page may not be there yet while a caller is polling; that counts as not shown.
        if (!root)
            return false;
        // isVisible takes hidden parents into account, so the view of a tab in the background does
        // not pass for the one in front.
        if (root->objectName() == QStringLiteral("SearchResultsTabView") && root->isVisible())
            return true;
        const QList<QQuickItem *> children = root->childItems();
        return std::any_of(children.cbegin(), children.cend(), [](QQuickItem *child) { return shownView(child); });
    }

    // Opens a search and waits until it is a new tab, current and in view. On a timeout it records
    // a failure and returns null, so callers check the result before using it. It cannot serve for
    // a category that is already open, because no new tab would appear. The service keeps the tab;
    // the pointer is only borrowed.
    SearchResultsTab *openSearch(const QVariantList &arguments)
    {
        const QList<std::shared_ptr<Shared::Services::ICustomTab>> before = m_tabs->tabItems();
        m_tabs->openTab(Tab::SearchResults, true, arguments);
        SearchResultsTab *tab = nullptr;
        // The new one, in front and shown.
        const bool shown = spinUntil([&] {
            // The cast is null while a tab of another kind is current, which keeps the wait going.
            tab = dynamic_cast<SearchResultsTab *>(m_tabs->currentTab().get());
            return tab && !before.contains(m_tabs->currentTab()) && shownView(pageView());
        });
        EXPECT_TRUE(shown);
        return shown ? tab : nullptr;
    }
};

TEST_F(SearchResultsTabWindow, ASearchRunsWhenItsTabIsShownAndAgainFromItsRefreshButton)
{
    openHostPage();
    // Drops what opening the page has requested, so the log tells only of the search.
    m_server->http().clearRequestLog();
    SearchResultsTab *tab = openSearch({QStringLiteral("artist:someone")});
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(spinUntil([&] { return searchFilters().contains(QStringLiteral("artist:someone")); }))
        << searchFilters().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(tab->tabContent()->list()->searchText(), QStringLiteral("artist:someone"));
    // Its refresh button is the strip's control while it is current.
    ASSERT_TRUE(spinUntil([&] { return page()->currentTabControl() != nullptr; }));
    auto *refresh = qobject_cast<QQuickItem *>(page()->currentTabControl());
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->objectName(), QStringLiteral("SearchRefreshButton"));
    // The first load has to be over before the button is tried, or its requests could be taken for
    // those of the refresh.
    ASSERT_TRUE(spinUntil([&] { return tab->tabContent()->list()->firstLoadDone(); }));
    ASSERT_TRUE(spinUntil([&] { return !tab->tabContent()->list()->data()->loadingArchives(); }));

    // The refresh sends the same filter as the first search; only an emptied log tells the two
    // apart.
    m_server->http().clearRequestLog();
    // Raises the button's signal by name, without a mouse event.
    ASSERT_TRUE(QMetaObject::invokeMethod(refresh, "clicked"));
    ASSERT_TRUE(spinUntil([&] { return searchFilters().contains(QStringLiteral("artist:someone")); }));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(SearchResultsTabWindow, TwoSearchesForATagOpenTwoTabsAndACategoryOne)
{
    openHostPage();
    SearchResultsTab *first = openSearch({QStringLiteral("tag:x")});
    // The same text again: openSearch returns a tab only if it was not open before.
    SearchResultsTab *second = openSearch({QStringLiteral("tag:x")});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->customTabId(), second->customTabId());

    Category category;
    category.id = QStringLiteral("SET_0000000042");
    category.name = QStringLiteral("Favourites");
    SearchResultsTab *inCategory = openSearch({QVariant::fromValue(category)});
    ASSERT_NE(inCategory, nullptr);
    EXPECT_EQ(inCategory->header(), QStringLiteral("Favourites"));
    const qsizetype open = m_tabs->tabItems().size();
    // Leaves the category's tab, since otherwise it would already be current and the wait below
    // would prove nothing.
    m_tabs->setCurrentIndex(0);
    // Calls the service directly, because openSearch waits for a tab that was not there before.
    m_tabs->openTab(Tab::SearchResults, true, {QVariant::fromValue(category)});
    ASSERT_TRUE(spinUntil([&] { return m_tabs->currentTab().get() == inCategory; }));
    // The same count as before: the open tab was brought to the front and none was added.
    EXPECT_EQ(m_tabs->tabItems().size(), open);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace Tavrel::Testing
