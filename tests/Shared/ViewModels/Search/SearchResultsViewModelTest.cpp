/*
 * Drives SearchResultsViewModel against a fake archive server and checks what a search list shows,
 * which requests it sends and which signals it emits. A typical test changes the server's library,
 * settings or faults, loads a page through the fixture, then compares the list with expectedIds
 * and the last request's query parameters. The view model reads archives through a cached service,
 * so some tests let server and cache differ on purpose. Tests that count insertions or destroy the
 * view model mid-load use a queueing dispatcher instead of the fixture's own. Order matters
 * throughout: settings that serve as defaults are set before makeViewModel, and signal spies are
 * created after the load whose signals they should not count.
 */
#include "Shared/Messages/DeleteArchiveMessage.h"
#include "Shared/Messages/Messenger.h"
#include "Shared/Models/SearchState.h"
#include "tests/Shared/Support/Tabs/ArchiveTab.h"
#include "tests/Shared/Tabs/QueuedDispatcherService.h"
#include "tests/Shared/ViewModels/Search/SearchFixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::ArchiveStyle;
using Shared::Models::Order;
using Shared::Models::SearchState;
using Shared::Models::Main::Archive;
using Shared::ViewModels::SearchResultsViewModel;

// Builds on the fixture's server, settings, service and tabs. The expected numbers in the tests
// rest on a library of 23 archives shown 5 to a page, which gives five pages with 3 archives on
// the last; changing either constant breaks the literal counts below.
class SearchResultsTest : public SearchFixture
{
protected:
    // Returns the first tab, in tab order, whose dynamic type is Tab or derives from it, and null
    // when none matches. With several tabs of one type the earliest wins, so a test that opens
    // more than one should look at currentTab instead.
    template<typename Tab>
    [[nodiscard]] std::shared_ptr<Tab> openTab() const
    {
        for (const auto &tab : m_tabs->tabItems()) {
            if (auto found = std::dynamic_pointer_cast<Tab>(tab))
                return found;
        }
        return nullptr;
    }

    // Changes one field in a copy of the server's settings, so the others stay as they were, and
    // then has the server reported again. A list that is already loaded keeps its page count until
    // its next search.
    void setServerPageSize(int size)
    {
        Tools::FakeServerSettings settings = m_server->settings();
        settings.archivesPerPage = size;
        m_server->setSettings(settings);
        reportServer();
    }

    // The archives of each insertion into the list, in the order they came, while a view model fed through a
    // dispatcher that posts as the desktop's does loads the page; `posted` gets the dispatcher's posts.
    QList<QStringList> insertionsOfAQueuedLoad(int page, int *posted = nullptr)
    {
        // This load has a view model of its own, so m_viewModel and its list are not touched. The
        // tester is declared after the view model and is therefore destroyed before it, while the
        // model it watches still exists.
        auto queued = std::make_shared<QueuedDispatcherService>();
        SearchResultsViewModel vm(m_settings, m_service, queued, m_api, m_tabs);
        QAbstractItemModelTester tester(vm.archiveList(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QList<QStringList> insertions;
        // The ids are read inside the signal, when the new rows are in place and before a later
        // insertion could move them. The last row is inclusive, so a single new row arrives with
        // first equal to last.
        QObject::connect(vm.archiveList(), &QAbstractItemModel::rowsInserted,
                         [&insertions, list = vm.archiveList()](const QModelIndex &, int first, int last) {
                             QStringList ids;
                             for (int row = first; row <= last; ++row)
                                 ids << list->at(row).arcid;
                             insertions << ids;
                         });
        run(vm.loadPage(page, false));
        // Read only after the load has finished, so the number covers every post of the whole
        // load.
        if (posted)
            *posted = queued->posted;
        return insertions;
    }
};

TEST_F(SearchResultsTest, PagesFollowTheServersOrderAndPageSize)
{
    const QStringList all = expectedIds({});
    ASSERT_EQ(all.size(), libraryArchives);
    // Integer division rounded up: (23 + 5 - 1) / 5 is 5, where plain 23 / 5 would lose the short
    // last page.
    const int pages = (libraryArchives + perPage - 1) / perPage;
    for (int page = 0; page < pages; ++page) {
        SCOPED_TRACE(page);
        load(page);
        // mid() stops at the end of the list, so for page 4 it asks for five ids from 20 on and
        // gets three.
        EXPECT_EQ(shownIds(), all.mid(page * perPage, perPage));
        EXPECT_EQ(m_viewModel->page(), page);
        EXPECT_EQ(m_viewModel->totalArchives(), libraryArchives);
        EXPECT_EQ(m_viewModel->totalPages(), pages);
        // The server is asked by archive offset, not by page number: page 3 is sent as start=15.
        EXPECT_EQ(lastSearch().queryValue(QStringLiteral("start")), QString::number(page * perPage));
    }
    // The last page is the short one.
    EXPECT_EQ(m_viewModel->archiveList()->count(), libraryArchives % perPage);
}

TEST_F(SearchResultsTest, FiltersSortAndOrderReachTheServerAndShowItsAnswer)
{
    const QList<Tools::FakeArchive> library = m_server->library().archives();
    // Some archives new, some without tags, so both filters have something to find and something to leave out.
    for (int i : {1, 4, 9})
        m_server->library().updateArchive(library.at(i).id, [](Tools::FakeArchive &a) { a.isNew = true; });
    for (int i : {2, 7})
        m_server->library().updateArchive(library.at(i).id, [](Tools::FakeArchive &a) { a.tags.clear(); });
    // Taken from the service because the sort choices of the view model are indexes into this same
    // list; the last entry is used below as size() - 1.
    const QStringList namespaces = m_service->namespaces();
    ASSERT_FALSE(namespaces.isEmpty());
    // The first word of a title that is in the library, so the text filter has a hit to find.
    const QString word = library.at(3).title.section(QLatin1Char(' '), 0, 0);
    const QList<Tools::FakeCategory> categories = m_server->library().snapshot().categories;
    ASSERT_FALSE(categories.isEmpty());

    // One search told three ways: set applies it to the view model, query describes it to the
    // fake's search for the expected ids, and sent lists the request parameters that must carry
    // it. A new filter needs all three to agree.
    struct Case
    {
        const char *name;
        std::function<void(SearchResultsViewModel &)> set;
        Tools::FakeSearch::Query query;
        std::vector<std::pair<const char *, QString>> sent;
    };
    Tools::FakeSearch::Query newOnly;
    newOnly.newOnly = true;
    Tools::FakeSearch::Query untagged;
    untagged.untaggedOnly = true;
    Tools::FakeSearch::Query descending;
    descending.descending = true;
    Tools::FakeSearch::Query byNamespace;
    byNamespace.sortBy = namespaces.last();
    Tools::FakeSearch::Query text;
    text.filter = word;
    Tools::FakeSearch::Query inCategory;
    inCategory.category = categories.first().id;
    // The sort index -1 stands for no namespace chosen: its query is the default one, and the
    // request must still name a key, sortby=title.
    const std::vector<Case> cases{
        {"new only", [](auto &vm) { vm.setNewOnly(true); }, newOnly, {{"newonly", QStringLiteral("true")}}},
        {"untagged only", [](auto &vm) { vm.setUntaggedOnly(true); }, untagged, {{"untaggedonly", QStringLiteral("true")}}},
        {"descending", [](auto &vm) { vm.setOrderBy(Order::Descending); }, descending, {{"order", QStringLiteral("desc")}}},
        {"by namespace",
         [&](auto &vm) { vm.setSortByIndex(static_cast<int>(namespaces.size()) - 1); },
         byNamespace,
         {{"sortby", namespaces.last()}}},
        {"no sort key", [](auto &vm) { vm.setSortByIndex(-1); }, {}, {{"sortby", QStringLiteral("title")}}},
        {"text", [&](auto &vm) { vm.setQuery(word); }, text, {{"filter", word}}},
        {"category", [&](auto &vm) { vm.setCategoryId(categories.first().id); }, inCategory,
         {{"category", categories.first().id}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view model for each case, so a filter set by one case does not leak into the
        // next one's request.
        makeViewModel();
        c.set(*m_viewModel);
        run(m_viewModel->reloadSearch(false));
        const QStringList expected = expectedIds(c.query);
        // The total counts every hit, while the list holds just the first page of them, so the two
        // are compared with different lengths of the same expected list.
        EXPECT_EQ(m_viewModel->totalArchives(), expected.size());
        EXPECT_EQ(shownIds(), expected.mid(0, perPage));
        EXPECT_EQ(m_viewModel->page(), 0);
        const Tools::FakeRequest request = lastSearch();
        for (const auto &[name, value] : c.sent)
            EXPECT_EQ(request.queryValue(QString::fromLatin1(name)), value) << name;
    }
}

// Page counts are hits divided by page size, rounded up: 23 hits give 6 pages at a size of 4, and
// 2 pages at 22 because one archive is left over. A search without hits still counts one page, as
// the last case shows.
TEST_F(SearchResultsTest, PageCountFollowsTheServersPageSize)
{
    struct Case
    {
        int serverPageSize;
        int filterMatches; // -1: the whole library
        int pages;
    };
    // A page size of 0 (or less) falls back to the default: one page for this library, never a division by 0.
    const std::vector<Case> cases{{5, -1, 5}, {4, -1, 6}, {23, -1, 1}, {22, -1, 2}, {100, -1, 1},
                                  {0, -1, 1}, {-3, -1, 1}, {5, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serverPageSize);
        setServerPageSize(c.serverPageSize);
        // Made after the server's report, so the view model starts with the size under test.
        makeViewModel();
        if (c.filterMatches == 0)
            m_viewModel->setQuery(QStringLiteral("no archive is called this"));
        load(0);
        EXPECT_EQ(m_viewModel->totalArchives(), c.filterMatches == -1 ? libraryArchives : 0);
        EXPECT_EQ(m_viewModel->totalPages(), c.pages);
        // Sizes of 0 and below are expected to become defaultPageSize, which must be at least 23
        // for the one-page results in the table to hold.
        const int expectedSize =
            c.serverPageSize > 0 ? c.serverPageSize : SearchResultsViewModel::defaultPageSize;
        EXPECT_EQ(m_viewModel->pageSize(), expectedSize);
        // Page 1 is requested even where the result has a single page. The view model does not cap
        // the page at the top, so the offset sent shows which page size it multiplied by.
        load(1);
        EXPECT_EQ(lastSearch().queryValue(QStringLiteral("start")), QString::number(expectedSize));
    }
}

// The total and the page count have separate signals. Each is expected to fire only when its own
// value differs from the last one, so a change in hits that leaves the rounded page count alone is
// silent for the pages.
TEST_F(SearchResultsTest, TotalsNotifyThePageCountOnlyWhenItMoves)
{
    QSignalSpy totals(m_viewModel.get(), &SearchResultsViewModel::totalArchivesChanged);
    QSignalSpy pages(m_viewModel.get(), &SearchResultsViewModel::totalPagesChanged);
    load(0);
    EXPECT_EQ(totals.count(), 1);
    EXPECT_EQ(pages.count(), 1);
    // Another page of the same result: 23 hits and five pages again, so neither signal fires.
    load(1);
    EXPECT_EQ(totals.count(), 1);
    EXPECT_EQ(pages.count(), 1);
    // 22 hits are still five pages; 20 are four.
    const QList<Tools::FakeArchive> library = m_server->library().archives();
    m_server->library().removeArchive(library.at(0).id);
    load(0);
    EXPECT_EQ(totals.count(), 2);
    EXPECT_EQ(pages.count(), 1);
    // Two removals before one load give one change, from 22 to 20 hits. That fills exactly four
    // pages, so this time the page count moves as well.
    m_server->library().removeArchive(library.at(1).id);
    m_server->library().removeArchive(library.at(2).id);
    load(0);
    EXPECT_EQ(totals.count(), 3);
    EXPECT_EQ(pages.count(), 2);
    EXPECT_EQ(m_viewModel->totalPages(), 4);
}

// The server's page size changing under a list (a reconnect takes its report again) moves the page count only
// with the next search, and then says so although the number of hits stayed.
TEST_F(SearchResultsTest, APageSizeChangeMovesThePageCountWithTheNextSearch)
{
    load(0);
    ASSERT_EQ(m_viewModel->totalPages(), 5);
    // Created after the first load, so both counts start at 0 and hold just what the new page size
    // causes.
    QSignalSpy totals(m_viewModel.get(), &SearchResultsViewModel::totalArchivesChanged);
    QSignalSpy pages(m_viewModel.get(), &SearchResultsViewModel::totalPagesChanged);

    setServerPageSize(10);
    // The report alone must not move the count: the list still shows five archives of the old
    // paging, and the pager has to match it.
    EXPECT_EQ(m_viewModel->totalPages(), 5);
    EXPECT_EQ(pages.count(), 0);

    load(0);
    // 23 hits at 10 to a page round up to 3. The hits are still 23, so the total stays silent
    // while the page count notifies.
    EXPECT_EQ(m_viewModel->totalPages(), 3);
    EXPECT_EQ(pages.count(), 1);
    EXPECT_EQ(totals.count(), 0);
    EXPECT_EQ(m_viewModel->archiveList()->count(), 10);

    // A failed search keeps the count it had.
    setServerPageSize(0);
    // With the size now reported as 0, a search that succeeded would bring the count to one page.
    // The count staying at 3 shows that a failed search does not work it out again.
    m_server->stop();
    load(1);
    EXPECT_EQ(m_viewModel->totalPages(), 3);
    EXPECT_EQ(pages.count(), 1);
}

// A page below 0 is raised to 0 both in the request and in page(), so no negative offset reaches
// the server.
TEST_F(SearchResultsTest, ANegativePageIsTheFirst)
{
    load(-1);
    EXPECT_EQ(lastSearch().queryValue(QStringLiteral("start")), QStringLiteral("0"));
    EXPECT_EQ(m_viewModel->page(), 0);
    EXPECT_EQ(m_viewModel->archiveList()->count(), perPage);
}

TEST_F(SearchResultsTest, LoadingAndControlsFlagsAroundASearch)
{
    // Before its first load a view model already counts as loading with its controls off, so a
    // view does not show an empty result before the first search.
    EXPECT_TRUE(m_viewModel->loadingArchives());
    EXPECT_FALSE(m_viewModel->controlsEnabled());
    QSignalSpy controls(m_viewModel.get(), &SearchResultsViewModel::controlsEnabledChanged);
    QSignalSpy loading(m_viewModel.get(), &SearchResultsViewModel::loadingArchivesChanged);
    load(0);
    EXPECT_FALSE(m_viewModel->loadingArchives());
    EXPECT_TRUE(m_viewModel->controlsEnabled());
    EXPECT_FALSE(m_viewModel->refreshOnErrorButton());
    // The first load changes each flag once, at its end, because both already had their busy
    // values when it began.
    EXPECT_EQ(controls.count(), 1);
    EXPECT_EQ(loading.count(), 1);
    load(2);
    // Off and on again: each load disables the controls while it runs.
    EXPECT_EQ(controls.count(), 3);
    EXPECT_EQ(loading.count(), 3);
}

// Each kind of failure must end in the same state: an empty list, the refresh button shown, the
// controls off, and the page and totals of the last good search. An error status, invalid JSON and
// a reply cut after 8 bytes reach that state through different failures.
TEST_F(SearchResultsTest, AFailedSearchShowsTheRefreshButtonAndKeepsTheLastGoodTotals)
{
    struct Case
    {
        const char *name;
        Tools::Fault fault;
    };
    Tools::Fault serverError;
    serverError.status = 500;
    serverError.body = QByteArray(R"({"operation":"search","error":"engine down","success":0})");
    Tools::Fault broken;
    broken.body = QByteArray("{\"data\": [");
    Tools::Fault cut;
    cut.truncateBodyAt = 8;
    const std::vector<Case> cases{{"status 500", serverError}, {"broken body", broken}, {"cut reply", cut}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeViewModel();
        // A good load of page 2 first, so there are a page and totals for the failure to keep;
        // page 3 is asked for next so that a wrongly moved page would show.
        load(2);
        const int pages = m_viewModel->totalPages();
        Tools::Fault fault = c.fault;
        // The fault answers a single request, so the load at the end of the case reaches the
        // working server.
        fault.times = 1;
        m_server->http().addFault("GET", QStringLiteral("/api/search"), fault);
        // Cleared here so the count below belongs to the failed search alone.
        m_notifications.clear();
        QSignalSpy refresh(m_viewModel.get(), &SearchResultsViewModel::refreshOnErrorButtonChanged);
        load(3);
        EXPECT_TRUE(m_viewModel->refreshOnErrorButton());
        EXPECT_EQ(refresh.count(), 1);
        EXPECT_FALSE(m_viewModel->controlsEnabled());
        EXPECT_FALSE(m_viewModel->loadingArchives());
        // The old archives are gone although the page number stays at 2: the list is emptied and
        // not left with hits of another search.
        EXPECT_EQ(m_viewModel->archiveList()->count(), 0);
        EXPECT_EQ(m_viewModel->page(), 2);
        EXPECT_EQ(m_viewModel->totalArchives(), libraryArchives);
        EXPECT_EQ(m_viewModel->totalPages(), pages);
        EXPECT_EQ(m_notifications.received().size(), 1);

        // The next search clears it.
        load(3);
        EXPECT_FALSE(m_viewModel->refreshOnErrorButton());
        EXPECT_TRUE(m_viewModel->controlsEnabled());
        EXPECT_EQ(m_viewModel->page(), 3);
        EXPECT_EQ(m_viewModel->archiveList()->count(), perPage);
    }
}

TEST_F(SearchResultsTest, ASearchWhileTheServerStartsShowsThePageOnceItAnswers)
{
    // The first search is answered as not ready and the second normally. This is why two requests
    // are expected for one load, with no error shown to the user in between.
    m_server->setSearchesNotReady(1);
    m_notifications.clear();
    load(1);
    EXPECT_EQ(requestsTo("GET", QStringLiteral("/api/search")), 2);
    EXPECT_EQ(shownIds(), expectedIds({}).mid(perPage, perPage));
    EXPECT_FALSE(m_viewModel->refreshOnErrorButton());
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(SearchResultsTest, AViewGoneWhileTheServerStartsStopsItsSearch)
{
    // Far more refusals than the test can use up, so the search cannot end by getting an answer.
    m_server->setSearchesNotReady(1000);
    m_notifications.clear();
    // A QCoro task starts running when it is called, so the request is on its way before anything
    // awaits the task. Keeping the task lets the test destroy the view model in between and still
    // wait for the coroutine to end.
    QCoro::Task<> loading = m_viewModel->loadPage(0, false);
    // Waits until the first request has arrived, so that the view model is destroyed while the
    // search is between two tries and not before it began.
    ASSERT_TRUE(spinUntil([this] { return requestsTo("GET", QStringLiteral("/api/search")) == 1; }));
    m_viewModel.reset();
    // Without the view's cancellation the search would go on for seconds and end in a notification.
    runTask(std::move(loading), 2s);
    EXPECT_EQ(requestsTo("GET", QStringLiteral("/api/search")), 1);
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

// The second call comes while the first is suspended on its request. It must finish without a
// search of its own and without changing the page, and the one already running must still show its
// result.
TEST_F(SearchResultsTest, ALoadAskedForWhileOneRunsIsDropped)
{
    const QStringList all = expectedIds({});
    QCoro::Task<> first = m_viewModel->loadPage(1, false);
    QCoro::Task<> second = m_viewModel->loadPage(2, false);
    // Both tasks are awaited, the dropped one too, because a dropped load has to complete and not
    // leave its caller waiting.
    run(std::move(second));
    run(std::move(first));
    EXPECT_EQ(m_viewModel->page(), 1);
    EXPECT_EQ(shownIds(), all.mid(perPage, perPage));
    EXPECT_EQ(requestsTo("GET", QStringLiteral("/api/search")), 1);
    // Nothing is left busy: the next load runs.
    load(2);
    EXPECT_EQ(m_viewModel->page(), 2);
}

TEST_F(SearchResultsTest, RefreshHandlersRunBeforeARefreshingSearchOnly)
{
    QList<qsizetype> searchesSeen;
    // The handler notes how many searches the server has seen at the moment it runs. That number
    // shows the order: 1 means only the earlier plain load had searched, while 2 would mean the
    // refreshing search had gone ahead of its handlers.
    const int handle = m_viewModel->addRefreshHandler([&]() -> QCoro::Task<> {
        searchesSeen << requestsTo("GET", QStringLiteral("/api/search"));
        co_return;
    });
    load(0, false);
    EXPECT_TRUE(searchesSeen.isEmpty());
    run(m_viewModel->reloadSearch(true));
    EXPECT_EQ(searchesSeen, QList<qsizetype>{1});
    // The handle from addRefreshHandler is what removes the handler again; the next refresh must
    // then add nothing to searchesSeen.
    m_viewModel->removeRefreshHandler(handle);
    run(m_viewModel->reloadSearch(true));
    EXPECT_EQ(searchesSeen.size(), 1);
    // Without handlers a refresh searches at once.
    EXPECT_EQ(requestsTo("GET", QStringLiteral("/api/search")), 3);
    EXPECT_EQ(m_viewModel->archiveList()->count(), perPage);
}

TEST_F(SearchResultsTest, AThrowingRefreshHandlerLeavesNothingStuck)
{
    // The unreachable co_return makes the lambda a coroutine. The exception is then stored in the
    // task and rendered to whoever awaits it, as with a real handler, instead of leaving the call
    // itself.
    m_viewModel->addRefreshHandler([]() -> QCoro::Task<> {
        throw std::runtime_error("cache reload failed");
        co_return;
    });
    // The exception passes on to the caller of reloadSearch, yet the view model must end as after
    // a failed search: not loading, with the refresh button shown and able to load again.
    EXPECT_THROW(run(m_viewModel->reloadSearch(true)), std::runtime_error);
    EXPECT_FALSE(m_viewModel->loadingArchives());
    EXPECT_TRUE(m_viewModel->refreshOnErrorButton());
    load(0);
    EXPECT_TRUE(m_viewModel->controlsEnabled());
    EXPECT_EQ(m_viewModel->archiveList()->count(), perPage);
}

// The check filters what is shown, not what is counted. The page is not filled up from the next
// one, so one rejected hit leaves four rows while the total stays at 23.
TEST_F(SearchResultsTest, ACustomCheckLeavesHitsOutOfThePage)
{
    const QStringList firstPage = expectedIds({}).mid(0, perPage);
    const QString rejected = firstPage.at(2);
    QStringList looked;
    m_viewModel->setCustomArchiveCheck([&](const Shared::Models::Main::ArchiveIdOnly &hit) {
        looked << hit.arcid;
        return hit.arcid != rejected;
    });
    load(0);
    // The check sees each hit of the page once and in the server's order, including the one it
    // turns down.
    EXPECT_EQ(looked, firstPage);
    QStringList expected = firstPage;
    expected.removeAll(rejected);
    EXPECT_EQ(shownIds(), expected);
    EXPECT_EQ(m_viewModel->totalArchives(), libraryArchives);
}

// The new archive is on the server but not in the cache, and its title puts it on the first page.
// Without incremental caching it is left out and the page has four rows; with it the archive is
// fetched and the page is full. The total is 24 both times because it is the server's count.
TEST_F(SearchResultsTest, AHitTheCacheCannotGiveIsLeftOut)
{
    Tools::FakeArchive extra = m_server->library().archives().first();
    extra.id = QStringLiteral("ffffffffffffffffffffffffffffffffffffffff");
    extra.title = QStringLiteral("AAAA first by title");
    m_server->library().addArchive(extra);
    for (bool incremental : {false, true}) {
        SCOPED_TRACE(incremental);
        m_settings->setUseIncrementalCaching(incremental);
        makeViewModel();
        load(0);
        EXPECT_EQ(m_viewModel->totalArchives(), libraryArchives + 1);
        EXPECT_EQ(shownIds().contains(extra.id), incremental);
        EXPECT_EQ(m_viewModel->archiveList()->count(), incremental ? perPage : perPage - 1);
    }
}

TEST_F(SearchResultsTest, ClickingAnArchiveOpensItWithTheWholePageAsItsNeighbours)
{
    load(1);
    const QList<Archive> page = m_viewModel->archiveList()->archives();
    // Row 2 of the page, opened with true as the second argument, which makes the new tab the
    // current one.
    m_viewModel->itemClickCommand(2, true);
    const std::shared_ptr<ArchiveTab> tab = openTab<ArchiveTab>();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->archive().arcid, page.at(2).arcid);
    EXPECT_EQ(tab->group(), page);
    EXPECT_EQ(m_tabs->currentTab(), tab);

    // The group is a copy: the page going on does not change the tab's neighbours.
    load(2);
    EXPECT_EQ(tab->group(), page);

    // Out-of-range rows do nothing.
    const qsizetype tabs = m_tabs->tabItems().size();
    // The valid rows are 0 to 4, so -1 and 5 are the nearest values outside on either side.
    m_viewModel->itemClickCommand(-1, true);
    m_viewModel->itemClickCommand(perPage, true);
    EXPECT_EQ(m_tabs->tabItems().size(), tabs);
}

TEST_F(SearchResultsTest, ClickingATankoubonOpensItsTab)
{
    const QList<Tools::FakeTankoubon> tankoubons = m_server->library().snapshot().tankoubons;
    ASSERT_FALSE(tankoubons.isEmpty());
    // An id and the extension are all this record has; the tankoubon's archives compared below
    // have to come from the server.
    Archive item;
    item.arcid = tankoubons.first().id;
    item.extension = QStringLiteral("tank");
    run(m_viewModel->itemClick(item, false));
    const std::shared_ptr<TankoubonStandInTab> tab = openTab<TankoubonStandInTab>();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->tankoubon().id, tankoubons.first().id);
    EXPECT_EQ(tab->tankoubon().archives, tankoubons.first().archives);
    // Opened with false, so the tab exists but the current tab is another one.
    EXPECT_NE(m_tabs->currentTab(), tab);

    // A tankoubon the server does not know opens nothing (the request has told the user).
    const qsizetype tabs = m_tabs->tabItems().size();
    item.arcid = QStringLiteral("TANK_0000000000");
    run(m_viewModel->itemClick(item, true));
    EXPECT_EQ(m_tabs->tabItems().size(), tabs);
    EXPECT_FALSE(m_notifications.received().isEmpty());
}

// Replaces the random source to make the draw predictable. The function receives the number of
// archives in the cache and returns an index below it, which picks from the same enumeration that
// index->values() gives. No page needs to be loaded for this.
TEST_F(SearchResultsTest, RandomArchiveIsDrawnFromEveryCachedArchive)
{
    const std::shared_ptr<const Shared::Services::ArchivesService::Index> index = m_service->archives();
    const QList<Archive> enumeration = index->values();
    QList<qsizetype> bounds;
    // Captured by reference, so the loop can choose the next draw without setting a new function.
    qsizetype pick = 0;
    m_viewModel->setRandomIndex([&](qsizetype bound) {
        bounds << bound;
        return pick;
    });
    // The last of the enumeration can be drawn as well as the first.
    for (qsizetype drawn : {qsizetype(enumeration.size() - 1), qsizetype(0)}) {
        SCOPED_TRACE(drawn);
        pick = drawn;
        m_viewModel->openRandomCommand();
        const std::shared_ptr<Shared::Services::ICustomTab> current = m_tabs->currentTab();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->customTabId(), QStringLiteral("Archive_") + enumeration.at(drawn).arcid);
        // An archive drawn at random comes from the whole cache and not from a page, so it gets no
        // neighbours.
        EXPECT_TRUE(std::dynamic_pointer_cast<ArchiveTab>(current)->group().isEmpty());
    }
    // One draw for each opening, and each time the bound is the size of the whole cache; a bound
    // one lower could never reach the last archive.
    EXPECT_EQ(bounds, QList<qsizetype>(2, enumeration.size()));
}

TEST_F(SearchResultsTest, RandomArchiveWithAnEmptyOrSingleArchiveCache)
{
    // A cache that has not loaded yet: nothing to draw, nothing opened.
    auto empty = std::make_shared<Shared::Services::ArchivesService>(m_files, m_storage, m_settings, m_tabs, m_api);
    SearchResultsViewModel none(m_settings, empty, m_dispatcher, m_api, m_tabs);
    // Shows that an empty cache ends the command before a draw, as there is no valid index below a
    // bound of 0.
    bool drew = false;
    none.setRandomIndex([&](qsizetype) {
        drew = true;
        return qsizetype(0);
    });
    none.openRandom();
    EXPECT_FALSE(drew);
    EXPECT_TRUE(m_tabs->tabItems().isEmpty());

    // With one archive, that one opens.
    const QString only = m_server->library().archives().first().id;
    for (const Tools::FakeArchive &archive : m_server->library().archives()) {
        if (archive.id != only)
            m_server->library().removeArchive(archive.id);
    }
    // Fills the same service object the view model already holds, so the next draw sees the new
    // index without a new view model. The index function still returns 0, the only valid choice
    // for one archive.
    run(empty->reloadArchives(true));
    ASSERT_EQ(empty->archives()->size(), 1);
    none.openRandom();
    ASSERT_NE(m_tabs->currentTab(), nullptr);
    EXPECT_EQ(m_tabs->currentTab()->customTabId(), QStringLiteral("Archive_") + only);
}

TEST_F(SearchResultsTest, ADeletedArchiveLeavesThePage)
{
    load(0);
    // In its fatal mode the tester aborts the run if the row is removed without the matching model
    // signals.
    QAbstractItemModelTester tester(m_viewModel->archiveList(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QList<Archive> page = m_viewModel->archiveList()->archives();
    QSignalSpy totals(m_viewModel.get(), &SearchResultsViewModel::totalArchivesChanged);

    // Equal by id: the message's record need not be the list's.
    Archive deleted;
    deleted.arcid = page.at(1).arcid;
    Shared::Messages::Messenger::defaultInstance().send(Shared::Messages::DeleteArchiveMessage(deleted));
    // The message does not touch the server's library, so the expected page still contains the
    // archive and it is taken out by hand. The list is checked right after send(), so the row must
    // be gone by the time that call returns.
    QStringList expected = expectedIds({}).mid(0, perPage);
    expected.removeAt(1);
    EXPECT_EQ(shownIds(), expected);
    // Neither the total nor the rows are made up for: four archives remain, and the count stays at
    // 23 until a search brings a new one.
    EXPECT_EQ(m_viewModel->totalArchives(), libraryArchives);
    EXPECT_EQ(totals.count(), 0);

    // One not on the page changes nothing.
    Archive elsewhere;
    // The last archive in the order is on page 4, while page 0 is shown.
    elsewhere.arcid = expectedIds({}).last();
    Shared::Messages::Messenger::defaultInstance().send(Shared::Messages::DeleteArchiveMessage(elsewhere));
    EXPECT_EQ(shownIds(), expected);
}

TEST_F(SearchResultsTest, ListModelsPassTheModelTesterThroughLoadsAndFailures)
{
    QAbstractItemModelTester archives(m_viewModel->archiveList(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester sortBy(m_viewModel->sortBy(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester tags(m_viewModel->suggestedTags(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    load(0);
    // Goes from a page of five rows to the last one with three, so the tester also sees the list
    // replaced by a shorter one.
    load(4);
    const QHash<int, QByteArray> roles = m_viewModel->archiveList()->roleNames();
    const QModelIndex first = m_viewModel->archiveList()->index(0);
    const Archive shown = m_viewModel->archiveList()->at(0);
    // Goes through every role the model names, so a role added to roleNames() without a value in
    // data() fails here with its name.
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        EXPECT_TRUE(first.data(it.key()).isValid()) << it.value().toStdString();
    EXPECT_EQ(first.data(Shared::ViewModels::Items::ArchiveListModel::TitleRole).toString(), shown.title);
    EXPECT_EQ(first.data(Shared::ViewModels::Items::ArchiveListModel::ArchiveRole).value<Archive>().arcid,
              shown.arcid);
    // With the server stopped the load fails and the list is emptied, which must also happen
    // through proper model signals.
    m_server->stop();
    load(1);
    EXPECT_EQ(m_viewModel->archiveList()->rowCount(), 0);
}

TEST_F(SearchResultsTest, DefaultsComeFromTheSettingsAndTheLibrary)
{
    const QStringList namespaces = m_service->namespaces();
    ASSERT_GE(namespaces.size(), 2);
    // The defaults are set before makeViewModel because the new view model takes them over when it
    // is made.
    m_settings->setSortByDefault(namespaces.at(1));
    m_settings->setOrderByDefault(Order::Descending);
    m_settings->setArchiveStyle(ArchiveStyle::Compact);
    m_settings->setMaxSuggestedTags(3);
    makeViewModel();
    EXPECT_EQ(m_viewModel->sortBy()->stringList(), namespaces);
    EXPECT_EQ(m_viewModel->sortByIndex(), 1);
    EXPECT_EQ(m_viewModel->orderBy(), Order::Descending);
    EXPECT_EQ(m_viewModel->archiveStyle(), ArchiveStyle::Compact);

    QList<Shared::Models::Main::TagStats> stats = m_service->tagStats();
    // A stable sort by falling weight keeps tags of equal weight in the order the service lists
    // them, which is the order the suggestions must follow.
    std::stable_sort(stats.begin(), stats.end(), [](const auto &a, const auto &b) { return a.weight > b.weight; });
    QStringList heaviest;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, stats.size()); ++i)
        heaviest << stats.at(i).getNamespacedTag();
    EXPECT_EQ(m_viewModel->suggestedTags()->stringList(), heaviest);

    load(0);
    EXPECT_EQ(lastSearch().queryValue(QStringLiteral("sortby")), namespaces.at(1));
    EXPECT_EQ(lastSearch().queryValue(QStringLiteral("order")), QStringLiteral("desc"));

    // A default that is no namespace of the library sorts by title.
    m_settings->setSortByDefault(QStringLiteral("no such namespace"));
    // The unknown key is not an error: the index becomes -1, and that selects the title as sort
    // key.
    makeViewModel();
    EXPECT_EQ(m_viewModel->sortByIndex(), -1);
    EXPECT_EQ(m_viewModel->sortKey(), QStringLiteral("title"));
}

TEST_F(SearchResultsTest, SuggestedTagsAreTheHeaviestAndOfEqualWeightsTheFirstListed)
{
    QList<Shared::Models::Main::TagStats> stats = m_service->tagStats();
    std::stable_sort(stats.begin(), stats.end(), [](const auto &a, const auto &b) { return a.weight > b.weight; });
    const int all = static_cast<int>(stats.size());
    // Limits of none, one, a middle value, exactly all and more than there are. The last one must
    // give the full list and not read past its end.
    std::vector<int> counts{0, 1, 25, all, all + 5};
    // A cut inside a run of equal weights: which of them are kept, and in which order, is the list's own.
    for (int cut = 1; cut < all; ++cut) {
        // A cut keeps the tags before it: a cut at 3 keeps 0, 1 and 2, so comparing tags 2 and 3
        // tells whether it falls between equals. The first such cut is enough.
        if (stats.at(cut - 1).weight == stats.at(cut).weight) {
            counts.push_back(cut);
            break;
        }
    }
    // Five fixed limits plus the one found above. Without this check a library with distinct
    // weights would pass while skipping the case the test is about.
    ASSERT_EQ(counts.size(), 6u) << "the library has no two tags of one weight";
    for (const int count : counts) {
        m_settings->setMaxSuggestedTags(count);
        makeViewModel();
        QStringList heaviest;
        for (qsizetype i = 0; i < std::min<qsizetype>(count, stats.size()); ++i)
            heaviest << stats.at(i).getNamespacedTag();
        EXPECT_EQ(m_viewModel->suggestedTags()->stringList(), heaviest) << count << " of " << all;
    }
}

TEST_F(SearchResultsTest, SettersNotifyOnlyOnChange)
{
    SearchResultsViewModel &vm = *m_viewModel;
    // change must alter the value once and same then sets it to what it already is, so the spy has
    // to stand at 1 after both.
    struct Case
    {
        const char *name;
        std::function<void()> change;
        std::function<void()> same;
        const char *signal;
    };
    const std::vector<Case> cases{
        {"query", [&] { vm.setQuery(QStringLiteral("a")); }, [&] { vm.setQuery(QStringLiteral("a")); },
         SIGNAL(queryChanged())},
        {"category", [&] { vm.setCategoryId(QStringLiteral("SET_1")); },
         [&] { vm.setCategoryId(QStringLiteral("SET_1")); }, SIGNAL(categoryIdChanged())},
        {"sort index", [&] { vm.setSortByIndex(0); }, [&] { vm.setSortByIndex(0); }, SIGNAL(sortByIndexChanged())},
        {"order", [&] { vm.setOrderBy(Order::Descending); }, [&] { vm.setOrderBy(Order::Descending); },
         SIGNAL(orderByChanged())},
        {"new only", [&] { vm.setNewOnly(true); }, [&] { vm.setNewOnly(true); }, SIGNAL(newOnlyChanged())},
        {"untagged", [&] { vm.setUntaggedOnly(true); }, [&] { vm.setUntaggedOnly(true); },
         SIGNAL(untaggedOnlyChanged())},
        {"page", [&] { vm.setPage(3); }, [&] { vm.setPage(3); }, SIGNAL(pageChanged())},
        {"style", [&] { vm.setArchiveStyle(ArchiveStyle::ThumbnailOnly); },
         [&] { vm.setArchiveStyle(ArchiveStyle::ThumbnailOnly); }, SIGNAL(archiveStyleChanged())},
        {"refresh button", [&] { vm.setRefreshOnErrorButton(true); }, [&] { vm.setRefreshOnErrorButton(true); },
         SIGNAL(refreshOnErrorButtonChanged())},
        {"controls", [&] { vm.setControlsEnabled(true); }, [&] { vm.setControlsEnabled(true); },
         SIGNAL(controlsEnabledChanged())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The refresh button case leaves the button on, and while it shows, enabling the controls
        // has no visible effect. Without this reset the controls case after it would count no
        // signal.
        vm.setRefreshOnErrorButton(false);
        QSignalSpy spy(&vm, c.signal);
        c.change();
        EXPECT_EQ(spy.count(), 1);
        c.same();
        EXPECT_EQ(spy.count(), 1);
    }
}

TEST_F(SearchResultsTest, ControlsStayOffWhileTheRefreshButtonShows)
{
    SearchResultsViewModel &vm = *m_viewModel;
    vm.setRefreshOnErrorButton(true);
    QSignalSpy controls(&vm, &SearchResultsViewModel::controlsEnabledChanged);
    // The wish is remembered though it has no effect yet: hiding the button below turns the
    // controls on without a second call, and the signal comes then.
    vm.setControlsEnabled(true);
    EXPECT_FALSE(vm.controlsEnabled());
    EXPECT_EQ(controls.count(), 0); // the value bound to did not move
    vm.setRefreshOnErrorButton(false);
    EXPECT_TRUE(vm.controlsEnabled());
    EXPECT_EQ(controls.count(), 1);
}

TEST_F(SearchResultsTest, SearchStateSavesAndRestoresTheSearch)
{
    const QStringList namespaces = m_service->namespaces();
    SearchResultsViewModel &vm = *m_viewModel;
    EXPECT_EQ(vm.searchState().sortBy, QString()); // title order saves no key
    // Every field is moved away from its default, so one that is not saved or not restored makes
    // the comparisons below fail.
    vm.setQuery(QStringLiteral("artist:someone"));
    vm.setNewOnly(true);
    vm.setUntaggedOnly(true);
    vm.setSortByIndex(0);
    vm.setOrderBy(Order::Descending);
    vm.setCategoryId(QStringLiteral("SET_0123456789"));
    vm.setPage(2);
    const SearchState saved = vm.searchState();
    EXPECT_EQ(saved, SearchState(QStringLiteral("artist:someone"), 2, true, true, namespaces.at(0), Order::Descending,
                                 QStringLiteral("SET_0123456789")));

    makeViewModel();
    // Restoring sets the filters and the sort order but runs no search, so page() does not take
    // the saved page here and is evened out before the comparison.
    m_viewModel->restoreState(saved);
    SearchState restored = m_viewModel->searchState();
    restored.page = saved.page; // the page comes with the load
    EXPECT_EQ(restored, saved);

    // A saved key the library no longer has sorts by title.
    SearchState gone = saved;
    gone.sortBy = QStringLiteral("vanished");
    makeViewModel();
    m_viewModel->restoreState(gone);
    EXPECT_EQ(m_viewModel->sortByIndex(), -1);
}

// Each resolve must make a new object. A shared one would let two open lists overwrite each
// other's query, page and results.
TEST_F(SearchResultsTest, EveryListGetsItsOwnViewModelFromTheContainer)
{
    const auto first = Shared::Services::Service::resolve<SearchResultsViewModel>();
    const auto second = Shared::Services::Service::resolve<SearchResultsViewModel>();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
}

TEST_F(SearchResultsTest, APageOfCachedArchivesFillsInOneInsertionThroughTheDispatcher)
{
    // All five archives of the page are cached, so nothing waits in between: one post to the
    // dispatcher and one insertion with the whole page. A post for each archive would show here as
    // 5.
    int posted = 0;
    EXPECT_EQ(insertionsOfAQueuedLoad(1, &posted), QList<QStringList>{expectedIds({}).mid(perPage, perPage)});
    EXPECT_EQ(posted, 1);
}

TEST_F(SearchResultsTest, ArchivesFoundAreShownBeforeALookupWaitsOnTheServer)
{
    // An archive the cache does not have, in the middle of the page by title: with incremental caching it is
    // fetched from the server.
    setServerPageSize(libraryArchives + 1);
    // Read before the new archive is added, so its 23 ids are all in the cache.
    const QStringList cached = expectedIds({});
    const QString before = cached.at(libraryArchives / 2);
    Tools::FakeArchive extra = m_server->library().archive(before).value();
    // The same title with a word added sorts directly behind the original. The original is at 23 /
    // 2 = 11, so the copy lands at 12, with cached archives on both sides.
    extra.id = QStringLiteral("ffffffffffffffffffffffffffffffffffffffff");
    extra.title += QStringLiteral(" again");
    m_server->library().addArchive(extra);
    m_settings->setUseIncrementalCaching(true);
    const QStringList all = expectedIds({});
    const qsizetype at = all.indexOf(extra.id);
    ASSERT_EQ(at, libraryArchives / 2 + 1);

    // The 12 archives before the missing one must appear before its fetch is awaited. The fetched
    // one then arrives together with the 11 after it, which gives exactly two insertions in the
    // server's order.
    EXPECT_EQ(insertionsOfAQueuedLoad(0), (QList<QStringList>{all.mid(0, at), all.mid(at)}));
}

TEST_F(SearchResultsTest, AViewModelGoneDuringItsLoadIsLeftAlone)
{
    auto queued = std::make_shared<QueuedDispatcherService>();
    // The view model is destroyed at two moments: right after the load was started, and once the
    // list has begun to fill. In both cases the coroutine must run to its end without touching the
    // destroyed object.
    for (bool duringFill : {false, true}) {
        SCOPED_TRACE(duringFill);
        auto vm = std::make_unique<SearchResultsViewModel>(m_settings, m_service, queued, m_api, m_tabs);
        QCoro::Task<> loading = vm->loadPage(0, false);
        if (duringFill) {
            // The connection is queued so that the view model is destroyed from the event loop. A
            // direct call would destroy the list in the middle of its own rowsInserted signal.
            QObject::connect(vm->archiveList(), &QAbstractItemModel::rowsInserted, vm.get(),
                             [&vm] { vm.reset(); }, Qt::QueuedConnection);
        } else {
            vm.reset();
        }
        run(std::move(loading));
        // In the second round this also proves that the reset happened during the load, since
        // nothing else in that round clears the pointer.
        EXPECT_EQ(vm, nullptr);
    }
}

// Thousands of archives on one page, added through a dispatcher that posts as the desktop's does.
class LargeSearchResultTest : public SearchResultsTest
{
protected:
    static constexpr int largeLibrary = 3000;

    // Sets the page size to the size of the library, so one search returns all 3000 archives on
    // page 0.
    void adjust(Tools::FakeLanraragiServer::Options &options) override
    {
        options.library.archives = largeLibrary;
        options.settings.archivesPerPage = largeLibrary;
    }
};

TEST_F(LargeSearchResultTest, ArrivesInAFewInsertionsInTheServersOrderWithNothingLost)
{
    const QList<QStringList> insertions = insertionsOfAQueuedLoad(0);
    QStringList shown;
    for (const QStringList &insertion : insertions)
        shown << insertion;
    // The insertions are joined in the order they came, so an archive that is lost, doubled or out
    // of place makes this comparison fail.
    const QStringList expected = expectedIds({});
    ASSERT_EQ(expected.size(), largeLibrary);
    EXPECT_EQ(shown, expected);
    // The two limits pull against each other: few insertions in total, yet a first one of under
    // 300 archives. Equal batches would need more than ten insertions, so the later ones have to
    // be larger than the first.
    EXPECT_LE(insertions.size(), 8);
    // The first cards do not wait for the whole result.
    ASSERT_FALSE(insertions.isEmpty());
    EXPECT_LT(insertions.first().size(), largeLibrary / 10);
}

} // namespace
} // namespace Tavrel::Testing
