/*
 * Tests the archive list control at two levels. The suggestion tests call
 * ArchiveList::suggestionsFor directly with hand-made tags and need no server; the others build an
 * ArchiveList on the fixture's fake server with 23 archives, five to a page. Those act through the
 * control's methods, let the searches finish with settle(), and then compare the request that
 * reached the server with the view model's state. Several count requests before and after a step,
 * since a search too many is as wrong as one missing. firstLoad() divides a list's life: choices
 * made before it are kept or dropped, but not searched.
 */
#include "Shared/Models/Main/TagStats.h"
#include "Shared/Models/SearchState.h"
#include "Shared/ViewModels/Items/ArchiveListModel.h"
#include "Shared/ViewModels/SearchResultsViewModel.h"
#include "Ui/Views/Controls/ArchiveList.h"
#include "tests/Support/HeldPool.h"
#include "tests/Ui/Controls/ArchiveListFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QStringListModel>

#include <optional>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Order;
using Shared::Models::SearchState;
using Shared::Models::Main::TagStats;
using Ui::Views::Controls::ArchiveList;

// Builds one statistics entry. An empty namespace gives a tag without a colon, such as "Groovy".
TagStats tag(const QString &ns, const QString &text)
{
    TagStats stats;
    stats._namespace = ns;
    stats.text = text;
    stats.weight = 1;
    return stats;
}

// Fixes the rule for splitting the box's text: what stands before the last comma is kept as a
// prefix, the rest, trimmed, is searched for in each tag's namespaced text, and each hit is
// offered as prefix, comma, space and tag.
TEST(ArchiveListSuggestions, SplitAtTheLastCommaAndLeaveOutExcludedNamespaces)
{
    // The tags are chosen to clash: "gro" is in "group:bar", "Groovy" and the excluded
    // "source:gro.example", the "parody" tag holds another namespace's name in its text, and
    // "Source" differs from the excluded "source" only in case.
    const QList<TagStats> tags{
        tag(QStringLiteral("artist"), QStringLiteral("foo")),   tag(QStringLiteral("group"), QStringLiteral("bar")),
        tag(QStringLiteral("female"), QStringLiteral("glasses")), tag(QString(), QStringLiteral("Groovy")),
        tag(QStringLiteral("parody"), QStringLiteral("female:x")), tag(QStringLiteral("source"), QStringLiteral("gro.example")),
        tag(QStringLiteral("Source"), QStringLiteral("x")),     tag(QStringLiteral("date_added"), QStringLiteral("123")),
    };
    const QStringList excluded{QStringLiteral("source"), QStringLiteral("date_added")};
    struct Case
    {
        const char *name;
        QString text;
        QStringList expected;
    };
    // Two cases traced: "a, b,  glass " splits into "a, b" and "glass", giving "a, b,
    // female:glasses". "foogroup" finds nothing, although "artist:foo" and "group:bar" are
    // neighbours and would contain it if their texts were searched as one run. Empty text offers
    // nothing, but an empty fragment after a comma offers every tag that is not excluded.
    const std::vector<Case> cases{
        {"empty text offers nothing", QString(), {}},
        {"a fragment anywhere in the namespaced text, any case",
         QStringLiteral("GRO"),
         {QStringLiteral("group:bar"), QStringLiteral("Groovy")}},
        {"the part before the last comma leads every suggestion",
         QStringLiteral("artist:foo, gro"),
         {QStringLiteral("artist:foo, group:bar"), QStringLiteral("artist:foo, Groovy")}},
        {"only the last comma splits",
         QStringLiteral("a, b,  glass "),
         {QStringLiteral("a, b, female:glasses")}},
        {"the prefix is kept as typed",
         QStringLiteral("  artist:foo ,bar"),
         {QStringLiteral("  artist:foo , group:bar")}},
        {"a namespace with its colon finds its tags and any text holding it",
         QStringLiteral("female:"),
         {QStringLiteral("female:glasses"), QStringLiteral("parody:female:x")}},
        {"a text ending in a comma offers every tag not excluded",
         QStringLiteral("x,"),
         {QStringLiteral("x, artist:foo"), QStringLiteral("x, group:bar"), QStringLiteral("x, female:glasses"),
          QStringLiteral("x, Groovy"), QStringLiteral("x, parody:female:x")}},
        {"an excluded namespace is never offered, whatever its case", QStringLiteral("source:"), {}},
        {"a leading comma leaves no prefix", QStringLiteral(",bar"), {QStringLiteral("group:bar")}},
        {"nothing matches", QStringLiteral("zzz"), {}},
        {"a tag holding the fragment twice is offered once",
         QStringLiteral("o"),
         {QStringLiteral("artist:foo"), QStringLiteral("group:bar"), QStringLiteral("Groovy"),
          QStringLiteral("parody:female:x")}},
        {"a match never runs from one tag into the next", QStringLiteral("foogroup"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are compared whole, so the order of the suggestions counts as well as their
        // content.
        EXPECT_EQ(ArchiveList::suggestionsFor(c.text, tags, excluded).toStringList(), c.expected);
    }
}

// The index keeps each namespace's tags together and searches the folded text many bytes at a time: what it
// offers must still be what a plain search of every tag offers, in the statistics' order.
TEST(ArchiveListSuggestions, OfferWhatASearchOfEveryTagOffersInTheStatisticsOrder)
{
    // Made from a QChar because a NUL inside a string literal is easily taken for its end; the tag
    // and the fragment that use it must keep what follows.
    const QString nul(QChar(0));
    const QList<TagStats> tags{
        tag(QStringLiteral("artist"), QStringLiteral("Ämter")),
        tag(QStringLiteral("source"), QStringLiteral("https://example.org/gallery/17")),
        tag(QStringLiteral("Female"), QStringLiteral("ΣΟΦΊΑ")),
        tag(QStringLiteral("artist"), QStringLiteral("kamome")),
        tag(QString(), QStringLiteral("a very long tag that runs past a few blocks of sixteen bytes, kamo")),
        tag(QStringLiteral("date_added"), QStringLiteral("1605861172")),
        tag(QStringLiteral("female"), QStringLiteral("kamo") + nul + QStringLiteral("nul")),
        tag(QStringLiteral("group"), QStringLiteral("第三巻 kamo")),
        tag(QStringLiteral("artist"), QStringLiteral("ka")),
        tag(QStringLiteral("FEMALE"), QStringLiteral("glasses")),
        tag(QString(), QStringLiteral("k")),
    };
    const QStringList excluded{QStringLiteral("source"), QStringLiteral("date_added")};
    // The yardstick: tests the tags one by one in their given order, ignoring case. The namespace
    // is lowered first because the excluded list is in small letters.
    const auto plainSearch = [&tags, &excluded](const QString &fragment, const QString &lead) {
        QStringList offered;
        for (const TagStats &stats : tags) {
            const QString namespaced = stats.getNamespacedTag();
            if (!excluded.contains(stats._namespace.toLower()) && namespaced.contains(fragment, Qt::CaseInsensitive))
                offered.append(lead + namespaced);
        }
        return offered;
    };
    // The fragment and the lead are written out by hand beside the text they come from. The plain
    // search thus does not repeat the splitting that it is meant to check.
    struct Case
    {
        const char *name;
        QString text;
        QString fragment;
        QString lead;
        // Guards against both searches agreeing on a wrong result, such as two empty lists.
        qsizetype expectedCount;
    };
    // "k" shows why order matters: its six hits include "artist:kamome" early and "artist:ka" near
    // the end, with other namespaces between them, so listing the hits namespace by namespace
    // would fail. With an empty fragment nine of the eleven tags are left, as two are in excluded
    // namespaces.
    const std::vector<Case> cases{
        {"one byte, in namespaces that come in turns", QStringLiteral("k"), QStringLiteral("k"), QString(), 6},
        {"a namespace's tags as they come among the others", QStringLiteral("artist:"), QStringLiteral("artist:"),
         QString(), 3},
        {"non-ASCII folded to either case", QStringLiteral("äMT"), QStringLiteral("äMT"), QString(), 1},
        {"Greek capitals found by small letters", QStringLiteral("σοφί"), QStringLiteral("σοφί"), QString(), 1},
        {"a namespace written in several cases is one", QStringLiteral("FEMale:"), QStringLiteral("FEMale:"),
         QString(), 3},
        {"text beyond the first sixteen bytes and at a tag's very end", QStringLiteral("kamo"),
         QStringLiteral("kamo"), QString(), 4},
        {"a fragment longer than sixteen bytes", QStringLiteral("runs past a few blocks"),
         QStringLiteral("runs past a few blocks"), QString(), 1},
        {"the fragment is a whole tag, the last of all", QStringLiteral("x,k"), QStringLiteral("k"),
         QStringLiteral("x, "), 6},
        {"CJK text", QStringLiteral("三巻"), QStringLiteral("三巻"), QString(), 1},
        {"a fragment holding a NUL", QStringLiteral("o") + nul + QStringLiteral("N"),
         QStringLiteral("o") + nul + QStringLiteral("N"), QString(), 1},
        {"only an excluded namespace's tags hold it", QStringLiteral("gallery"), QStringLiteral("gallery"),
         QString(), 0},
        {"an empty fragment behind a lead: every tag not excluded", QStringLiteral("artist:ka, "), QString(),
         QStringLiteral("artist:ka, "), 9},
        {"a lead and a fragment of two bytes", QStringLiteral("a, b,ss"), QStringLiteral("ss"),
         QStringLiteral("a, b, "), 1},
        {"a fragment no tag holds, longer than some tags", QStringLiteral("kamomekamome"),
         QStringLiteral("kamomekamome"), QString(), 0},
    };
    // One index serves all the cases. The excluded namespaces are given with each query, so they
    // are no part of the index.
    const Ui::Views::Controls::TagSuggestionIndex index(tags);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList offered = ArchiveList::suggestionsFor(c.text, index, excluded).toStringList();
        EXPECT_EQ(offered, plainSearch(c.fragment, c.lead));
        EXPECT_EQ(offered.size(), c.expectedCount);
    }
}

// Gives each test a new ArchiveList on the connected fixture, together with short ways to load it,
// to wait for it and to read what it shows.
class ArchiveListTest : public ArchiveListFixture
{
protected:
    void SetUp() override
    {
        ArchiveListFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function. Without this check a
        // list would be built on a fixture that is half set up.
        if (HasFatalFailure())
            return;
        m_list = std::make_unique<ArchiveList>();
    }

    // The list goes first, while the services and the server of the base fixture still exist.
    void TearDown() override
    {
        m_list.reset();
        ArchiveListFixture::TearDown();
    }

    [[nodiscard]] Shared::ViewModels::SearchResultsViewModel &data() const { return *m_list->data(); }
    // Runs the first load to its end, so the lines after a call see its result.
    void firstLoad() { run(m_list->firstLoad()); }
    // Lets the searches that the view's input started finish.
    void settle()
    {
        // Before the first load nothing has loaded yet, so there is nothing to wait for.
        if (m_list->firstLoadDone()) {
            ASSERT_TRUE(spinUntil([this] { return !data().loadingArchives(); }));
        }
        // Handles what is still queued once loading has ended. Before the first load this is all
        // that settle() does, which gives a wrongly started search the chance to show itself.
        QCoreApplication::processEvents();
    }
    [[nodiscard]] QStringList shownIds() const
    {
        QStringList ids;
        for (const auto &archive : m_list->data()->archiveList()->archives())
            ids << archive.arcid;
        return ids;
    }

    // Held by pointer so that a test can replace the list after changing a setting.
    std::unique_ptr<ArchiveList> m_list;
};

// A saved search must survive until it can be run: the tab reports it unchanged before and during
// the first load, and the load then asks for just that page, category and filter.
TEST_F(ArchiveListTest, ARestoredSearchShowsItsPageOfItsCategoryAndIsReportedUnchangedUntilLoaded)
{
    // Every archive new, and a category of 20 of them: page index 3 holds the 16th to the 20th.
    m_server->library().updateAllArchives([](Tools::FakeArchive &archive) { archive.isNew = true; });
    QStringList members;
    for (const Tools::FakeArchive &archive : m_server->library().archives().mid(0, 20))
        members << archive.id;
    Tools::FakeCategory category;
    category.name = QStringLiteral("Twenty");
    category.archives = members;
    const QString categoryId = m_server->library().addCategory(category);
    // The server's library was changed directly, so the client has to fetch it again before it can
    // know the new category.
    run(m_archives->reloadArchives(true));

    // Page index 3, new archives only, not untagged, with no sort and ascending order, in the
    // category made above.
    const SearchState saved(QString(), 3, true, false, QString(), Order::Ascending, categoryId);
    m_list->search(saved);
    EXPECT_EQ(m_list->tabState()->search, saved);
    // No sort chosen is index -1, as no entry of the sort list stands for it; the request still
    // says "title", as checked below.
    EXPECT_EQ(data().sortByIndex(), -1);
    EXPECT_TRUE(data().newOnly());

    bool reportedDuringLoad = false;
    // The hook runs inside firstLoad(), before the list has loaded. It stores its answer for a
    // check after the load; the locals it refers to outlive it because firstLoad() waits for the
    // end.
    m_list->setOnLoad([this, &saved, &reportedDuringLoad]() -> QCoro::Task<> {
        reportedDuringLoad = m_list->tabState()->search == saved;
        co_return;
    });
    firstLoad();
    EXPECT_TRUE(reportedDuringLoad);
    ASSERT_TRUE(m_list->firstLoadDone());

    const Tools::FakeRequest search = searches().last();
    EXPECT_EQ(search.queryValue(QStringLiteral("category")), categoryId);
    EXPECT_EQ(search.queryValue(QStringLiteral("newonly")), QStringLiteral("true"));
    EXPECT_EQ(search.queryValue(QStringLiteral("sortby")), QStringLiteral("title"));
    // 3 * 5 = 15: the server is given the index of the first archive, not the page number.
    EXPECT_EQ(search.queryValue(QStringLiteral("start")), QString::number(3 * perPage));
    EXPECT_EQ(data().page(), 3);
    EXPECT_EQ(data().categoryId(), categoryId);
    EXPECT_EQ(data().archiveList()->count(), perPage);
    // A full page alone proves little, since all 23 archives also have five at index 15. Only
    // membership shows that the category was applied.
    for (const QString &id : shownIds())
        EXPECT_TRUE(members.contains(id)) << id.toStdString();
    // Now the live search is reported, which is still the same one.
    EXPECT_EQ(m_list->tabState()->search, saved);
}

// Once loaded, the reported state comes from the live view and no longer from the search handed
// in: clearing the sort has to show in it, while the query stays.
TEST_F(ArchiveListTest, AfterTheFirstLoadTheLiveSearchIsReported)
{
    const QStringList namespaces = data().sortBy()->stringList();
    ASSERT_FALSE(namespaces.isEmpty());
    m_list->search(SearchState(QStringLiteral("a"), 0, false, true, namespaces.first(), Order::Descending, QString()));
    firstLoad();
    EXPECT_EQ(m_list->tabState()->search.sortBy, namespaces.first());
    EXPECT_TRUE(m_list->tabState()->search.untagged);
    EXPECT_EQ(m_list->tabState()->search.orderBy, Order::Descending);

    m_list->clearSort();
    settle();
    const SearchState live = m_list->tabState()->search;
    EXPECT_EQ(live.sortBy, QString());
    EXPECT_EQ(live.category, QString());
    EXPECT_EQ(live.query, QStringLiteral("a"));
    EXPECT_EQ(live.page, 0);
    // The cleared sort is reported as empty but sent to the server as "title".
    EXPECT_EQ(searches().last().queryValue(QStringLiteral("sortby")), QStringLiteral("title"));
}

// The host can hang its own work on the first load, and that work must be finished before the list
// asks for a page. The controls stay disabled until the load is done.
TEST_F(ArchiveListTest, TheHostsLoadWorkRunsBeforeTheFirstPageIsAsked)
{
    // An optional tells a hook that never ran from one that ran and counted no searches.
    std::optional<qsizetype> searchesDuringLoad;
    m_list->setOnLoad([this, &searchesDuringLoad]() -> QCoro::Task<> {
        searchesDuringLoad = searches().size();
        co_return;
    });
    EXPECT_FALSE(data().controlsEnabled());
    firstLoad();
    ASSERT_TRUE(searchesDuringLoad.has_value());
    EXPECT_EQ(*searchesDuringLoad, 0);
    EXPECT_EQ(data().page(), 0);
    EXPECT_EQ(data().archiveList()->count(), perPage);
    EXPECT_TRUE(data().controlsEnabled());

    // A second first load (the view shown again) changes nothing.
    const qsizetype before = searches().size();
    // The repeated call must do no work: another search here would reload the list each time the
    // view is shown again.
    firstLoad();
    EXPECT_EQ(searches().size(), before);
}

// Separates writing in the box from searching. Emptying the box searches only if a query is in
// force, whether by the clear button or by hand; otherwise it would repeat the search for
// everything.
TEST_F(ArchiveListTest, TheSearchBoxSearchesOnlyWhenAsked)
{
    firstLoad();
    // The first word of a real title, so the searches have something to find.
    const QString word = m_server->library().archives().at(4).title.section(QLatin1Char(' '), 0, 0);
    // A missing value means that no search may run, while an empty string means a search with an
    // empty filter. The two must not be mixed up.
    struct Step
    {
        const char *name;
        std::function<void()> act;
        // The filter of the search it runs; none when it runs none.
        std::optional<QString> searched;
    };
    // The order matters, since each step starts from the query the one before left. The third step
    // clears the searched word, so nothing is in force when steps four and five empty the box and
    // no request follows; step six searches again, so in step seven the same emptying does send
    // one.
    const std::vector<Step> steps{
        {"typing fills the box and searches nothing", [&] { m_list->setSearchText(word); }, std::nullopt},
        {"Enter searches the box's text", [&] { m_list->submitSearch(word); }, word},
        {"the clear button after a search searches for everything", [&] { m_list->clearSearch(); }, QString()},
        {"typing again, then emptying the box without a search, searches nothing",
         [&] {
             m_list->setSearchText(word);
             m_list->setSearchText(QString());
         },
         std::nullopt},
        {"the clear button with nothing searched searches nothing",
         [&] {
             m_list->setSearchText(word);
             m_list->clearSearch();
         },
         std::nullopt},
        {"a chosen suggestion is searched", [&] { m_list->submitSearch(QStringLiteral("x, ") + word); },
         QStringLiteral("x, ") + word},
        {"emptying the box by hand after a search searches for everything", [&] { m_list->setSearchText(QString()); },
         QString()},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const qsizetype before = searches().size();
        step.act();
        settle();
        if (!step.searched) {
            EXPECT_EQ(searches().size(), before);
            continue;
        }
        // Exactly one more request: a box change and a submit that each searched would give two.
        ASSERT_EQ(searches().size(), before + 1);
        EXPECT_EQ(searches().last().queryValue(QStringLiteral("filter")), *step.searched);
        EXPECT_EQ(searches().last().queryValue(QStringLiteral("start")), QStringLiteral("0"));
        EXPECT_EQ(data().query(), *step.searched);
    }
}

// The excluded namespaces come from the server's settings and not from a fixed list, so changing
// them there has to change what the box offers.
TEST_F(ArchiveListTest, SuggestionsComeFromTheLibrarysTagsWithoutTheServersExcludedNamespaces)
{
    // The server names its own list: "artist" is left out, "source" is offered again.
    Tools::FakeServerSettings settings = m_server->settings();
    settings.excludedNamespaces = {QStringLiteral("artist")};
    m_server->setSettings(settings);
    // Brings the changed settings to the client; without it the suggestions would still follow the
    // earlier ones.
    reportServer();
    const QList<TagStats> tags = m_archives->tagStats();
    ASSERT_FALSE(tags.isEmpty());

    // A colon is in the text of every tag with a namespace, so this one fragment asks for all of
    // them at once.
    m_list->fillSuggestions(QStringLiteral(":"));
    // The first keystroke's index is made off the UI thread; the box fills once it is in.
    ASSERT_TRUE(spinUntil([this] { return !data().suggestions()->stringList().isEmpty(); }));
    const QStringList offered = data().suggestions()->stringList();
    for (const TagStats &stats : tags) {
        const QString text = stats.getNamespacedTag();
        // Tags without a colon cannot match the fragment, so nothing can be said about them here.
        if (!text.contains(QLatin1Char(':')))
            continue;
        // Checks both directions in one comparison: "artist" tags must be missing, and all the
        // others must be there.
        EXPECT_EQ(offered.contains(text), stats._namespace.toLower() != QStringLiteral("artist")) << text.toStdString();
    }
    // Emptying needs no index and no wait: the list must be empty when the call returns.
    m_list->fillSuggestions(QString());
    EXPECT_TRUE(data().suggestions()->stringList().isEmpty());
}

// Changed tag statistics are made ready off the UI thread: the keystrokes meanwhile are served from the index
// before, and the box shows what the new one offers for its latest text once it is handed over.
TEST_F(ArchiveListTest, NewTagStatisticsReachTheSuggestionsOnceTheirIndexIsHandedOver)
{
    // Nothing is made on the UI thread, not even the first time.
    m_list->fillSuggestions(QStringLiteral("fresh"));
    EXPECT_TRUE(data().suggestions()->stringList().isEmpty());
    // Ends when the index made on another thread has been handed over. From here on a keystroke is
    // answered within the call itself.
    ASSERT_TRUE(spinUntil([this] { return m_list->suggestionIndexReady(); }));
    EXPECT_TRUE(data().suggestions()->stringList().isEmpty()) << "no tag of the library holds the text yet";
    // The first real list, kept to recognise the old index later on.
    m_list->fillSuggestions(QStringLiteral(":"));
    const QStringList before = data().suggestions()->stringList();
    ASSERT_FALSE(before.isEmpty()) << "served at once from the index that is in";

    const QString id = m_server->library().archives().first().id;
    m_server->library().updateArchive(id, [](Tools::FakeArchive &archive) { archive.tags += QStringLiteral(",freshly:added"); });
    run(m_archives->reloadArchives(true));
    const QList<TagStats> fresh = m_archives->tagStats();
    // Makes sure that the statistics really hold the new tag. Without this, an empty suggestion
    // list further down could have two causes.
    ASSERT_TRUE(std::any_of(fresh.cbegin(), fresh.cend(), [](const TagStats &stats) {
        return stats.getNamespacedTag() == QStringLiteral("freshly:added");
    }));

    {
        // Every pooled thread busy: the new index waits to be made.
        const Testing::HeldPool held;
        // Served from the old index at once, while the new one is made.
        m_list->fillSuggestions(QStringLiteral(":"));
        EXPECT_EQ(data().suggestions()->stringList(), before);
        // Empty because the old index does not know the tag. This also makes "Fresh" the box's
        // latest text, which the new index has to answer later.
        m_list->fillSuggestions(QStringLiteral("Fresh"));
        EXPECT_TRUE(data().suggestions()->stringList().isEmpty());
        // Gives a handover the chance to arrive. With every pooled thread held none may come, so
        // the index must still count as not ready.
        QCoreApplication::processEvents();
        EXPECT_FALSE(m_list->suggestionIndexReady());
    }
    // Handed over, it answers the box's latest text by itself.
    ASSERT_TRUE(spinUntil([this] { return m_list->suggestionIndexReady(); }));
    // No call of fillSuggestions came between the handover and this check: the list answered
    // "Fresh" by itself, and ignoring case.
    EXPECT_EQ(data().suggestions()->stringList(), QStringList{QStringLiteral("freshly:added")});
    m_list->fillSuggestions(QStringLiteral("fresh"));
    EXPECT_EQ(data().suggestions()->stringList(), QStringList{QStringLiteral("freshly:added")});
    // The statistics have not changed since, so asking again must not start another index.
    EXPECT_TRUE(m_list->suggestionIndexReady());
}

// Before the first load a chosen sort is kept for the first search, while a chosen page is
// dropped; afterwards both search at once.
TEST_F(ArchiveListTest, SortAndPagerChangesCountOnlyOnceLoaded)
{
    const QStringList namespaces = data().sortBy()->stringList();
    ASSERT_FALSE(namespaces.isEmpty());
    // Before the first load: written, not searched.
    data().setSortByIndex(0);
    m_list->pageChosen(2);
    // Nothing is loading yet, so this only runs queued events; a search started too early would
    // then be counted by the next check.
    settle();
    EXPECT_TRUE(searches().isEmpty());

    firstLoad();
    EXPECT_EQ(searches().last().queryValue(QStringLiteral("sortby")), namespaces.first());
    // The page 2 chosen earlier has left no trace, unlike the sort.
    EXPECT_EQ(data().page(), 0);

    m_list->pageChosen(2);
    settle();
    EXPECT_EQ(data().page(), 2);
    // Page index 2 with five to a page starts at 10.
    EXPECT_EQ(searches().last().queryValue(QStringLiteral("start")), QString::number(2 * perPage));

    // A sort chosen later searches again from the first page.
    const int last = static_cast<int>(namespaces.size()) - 1;
    data().setSortByIndex(last);
    settle();
    EXPECT_EQ(searches().last().queryValue(QStringLiteral("sortby")), namespaces.at(last));
    EXPECT_EQ(data().page(), 0);

    // Clearing a sort that is already clear runs nothing.
    m_list->clearSort();
    settle();
    // Counted after the first clearing, which still had a sort to remove. Only the second one must
    // send nothing.
    const qsizetype before = searches().size();
    m_list->clearSort();
    settle();
    EXPECT_EQ(searches().size(), before);
}

// The marks in the order menu stand for the default in the settings and not for the list's present
// order, so they stay where they are when an entry is chosen.
TEST_F(ArchiveListTest, AnOrderEntryReordersButLeavesTheMarksOfTheSettings)
{
    // The default is set first and the list is then built anew, since the one from SetUp was
    // constructed under the earlier setting.
    m_settings->setOrderByDefault(Order::Descending);
    m_list = std::make_unique<ArchiveList>();
    firstLoad();
    EXPECT_FALSE(m_list->ascendingMarked());
    EXPECT_TRUE(m_list->descendingMarked());
    EXPECT_EQ(searches().last().queryValue(QStringLiteral("order")), QStringLiteral("desc"));

    m_list->orderChosen(QStringLiteral("Ascending"));
    settle();
    // The live order and the request both change, while the two marks below keep showing the
    // default.
    EXPECT_EQ(data().orderBy(), Order::Ascending);
    EXPECT_EQ(searches().last().queryValue(QStringLiteral("order")), QStringLiteral("asc"));
    EXPECT_FALSE(m_list->ascendingMarked());
    EXPECT_TRUE(m_list->descendingMarked());
}

// A filter works on the query last searched, not on what is typed in the box, and returns to the
// first page. A refresh lets the host's handler finish before it searches.
TEST_F(ArchiveListTest, FiltersSearchTheShownQueryAgainAndRefreshRunsTheHostFirst)
{
    firstLoad();
    m_list->submitSearch(QStringLiteral("a"));
    settle();
    // Moves off the first page, so that the return to page 0 after the toggle can be seen.
    m_list->pageChosen(1);
    settle();
    // Typed, not searched: the toggle searches the query shown.
    m_list->setSearchText(QStringLiteral("typed"));
    data().setUntaggedOnly(true);
    m_list->filterToggled();
    settle();
    EXPECT_EQ(searches().last().queryValue(QStringLiteral("filter")), QStringLiteral("a"));
    EXPECT_EQ(searches().last().queryValue(QStringLiteral("untaggedonly")), QStringLiteral("true"));
    EXPECT_EQ(data().page(), 0);

    bool hostRan = false;
    std::optional<qsizetype> searchesWhenHostRan;
    // Notes how many searches had run when the handler was called. A value equal to the count
    // before the refresh proves that the handler came first.
    data().addRefreshHandler([this, &hostRan, &searchesWhenHostRan]() -> QCoro::Task<> {
        hostRan = true;
        searchesWhenHostRan = searches().size();
        co_return;
    });
    m_list->pageChosen(1);
    settle();
    const qsizetype before = searches().size();
    m_list->refreshCommand();
    settle();
    EXPECT_TRUE(hostRan);
    // If the handler never ran, the optional is empty and equals no number, so this fails as well.
    EXPECT_EQ(searchesWhenHostRan, before);
    EXPECT_EQ(searches().size(), before + 1);
    EXPECT_EQ(data().page(), 0);
}

TEST_F(ArchiveListTest, ACardOpensItsArchiveAndATankoubonCardTellsWhyItCannot)
{
    firstLoad();
    ASSERT_GT(data().archiveList()->count(), 1);
    const QString first = data().archiveList()->at(0).arcid;
    m_list->itemClick(0, true);
    ASSERT_TRUE(spinUntil([&] { return tabIds().contains(QStringLiteral("Archive_") + first); }));

    Shared::Models::Main::Archive tankoubon;
    tankoubon.arcid = QStringLiteral("TANK_0000000001");
    tankoubon.title = QStringLiteral("A tankoubon");
    tankoubon.extension = QStringLiteral("tank");
    // Added only to the shown model; the server knows nothing of it. It becomes the last row, the
    // one clicked below as count() - 1.
    data().archiveList()->append(tankoubon);
    m_notifications.clear();
    // Counts every request and not only searches, so that any call made for the tankoubon would be
    // noticed.
    const qsizetype requestsBefore = m_server->http().requestLog().size();
    m_list->itemClick(data().archiveList()->count() - 1, true);
    ASSERT_EQ(m_notifications.received().size(), 1);
    EXPECT_EQ(m_notifications.received().first().title, QStringLiteral("Tankoubons cannot be opened here"));
    // Nothing is asked of the server for it and no tab opens.
    EXPECT_EQ(m_server->http().requestLog().size(), requestsBefore);
    // The whole list is compared: only the tab of the first click may be open.
    EXPECT_EQ(tabIds(), QStringList{QStringLiteral("Archive_") + first});
}

} // namespace
} // namespace Tavrel::Testing
