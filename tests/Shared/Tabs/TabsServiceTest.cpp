#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/Category.h"
#include "Shared/Models/SearchTabState.h"
#include "Shared/Services/DuplicateKeyError.h"
#include "Shared/Services/StubDispatcherService.h"
#include "Shared/Services/TabsService.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Shared/Support/Tabs/StandInTabs.h"
#include "tests/Shared/Tabs/QueuedDispatcherService.h"
#include "tests/Support/Async.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;
using Tavrel::Shared::Messages::NotificationSeverity;

namespace {

// Only the id and a title made from it are set: "abc" gives "Title of abc".
Main::Archive archive(const QString &id)
{
    Main::Archive made;
    made.arcid = id;
    made.title = QStringLiteral("Title of ") + id;
    return made;
}

// The order is that of the tab's constructor: the archive, then its group. The group is passed
// even when it is empty, so the list has two entries either way.
QVariantList archiveArguments(const QString &id, const QList<Main::Archive> &group = {})
{
    return {QVariant::fromValue(archive(id)), QVariant::fromValue(group)};
}

// On a thread of its own, started and joined here.
void onWorker(const std::function<void()> &work)
{
    // Joining before the return keeps references captured by the work valid and makes its effects
    // visible to the test. An exception that left the work would end the process, as it cannot
    // cross to the joining thread.
    std::thread worker(work);
    worker.join();
}

// Made on whatever thread creates it, which it remembers.
class ThreadTab : public StandInTab
{
public:
    // The thread is read while the object is being constructed, so it tells where the service
    // built the tab and not where the open was asked for.
    explicit ThreadTab(QString id) : StandInTab(std::move(id)), madeOn(QThread::currentThread()) {}
    QThread *madeOn;
};

// Throws after its base is complete, so the failure comes from the middle of building a tab and
// not from arguments that do not fit.
class FailingTab : public StandInTab
{
public:
    FailingTab() : StandInTab(QStringLiteral("Failing")) { throw std::runtime_error("the view could not be built"); }
};

class TabsServiceTest : public ::testing::Test
{
protected:
    // The parameter hides the member of the same name and has been moved from by the time the
    // service is built. That is why the service gets this->dispatcher; the plain name would hand
    // it an empty pointer.
    explicit TabsServiceTest(std::shared_ptr<IDispatcherService> dispatcher = std::make_shared<StubDispatcherService>())
        : dispatcher(std::move(dispatcher)), tabs(this->dispatcher)
    {
        // The journal is static and outlives a test, so entries of an earlier test in this process
        // would spoil the expected lists. The mapping has to follow before the first open, since a
        // kind without a class is refused.
        StandInTab::journal().clear();
        mapStandInTabs(tabs);
    }

    // Opens and waits for the open to finish; the tab it ended with (the new one or the one already open).
    std::shared_ptr<ICustomTab> open(Tab kind, bool select = true, const QVariantList &arguments = {})
    {
        // The spy has to exist before the call: with the stub dispatcher the signal comes before
        // openTab returns.
        QSignalSpy opened(&tabs, &TabsService::tabOpened);
        tabs.openTab(kind, select, arguments);
        // A signal that already came is counted first, because wait() looks only for a further one
        // and would sit out its five seconds.
        EXPECT_TRUE(opened.count() > 0 || opened.wait(5000)) << "the open did not finish";
        // The failed expectation above does not end the function, and first() must not be called
        // on an empty spy.
        if (opened.isEmpty())
            return nullptr;
        // The signal carries the id. Looking it up gives the tab that is in the list, which after
        // a second open of the same id is the earlier instance.
        return tabs.getTabFromId(opened.first().at(0).toString());
    }

    // Ids in strip order, taken from the service's own list, so that a test can hold them against
    // what the model answers.
    [[nodiscard]] QStringList ids() const
    {
        QStringList result;
        for (const auto &tab : tabs.tabItems())
            result.append(tab->customTabId());
        return result;
    }

    static StandInTab *standIn(const std::shared_ptr<ICustomTab> &tab) { return dynamic_cast<StandInTab *>(tab.get()); }

    // Declared ahead of the service, because members are built in this order and the service is
    // constructed with it.
    std::shared_ptr<IDispatcherService> dispatcher;
    TabsService tabs;
    NotificationLog notifications;
    // In fatal mode the tester stops the run when the model breaks the rules for item models, so
    // the tests on this fixture check that as well without a line of their own. As the last member
    // it is destroyed first, while the model still exists.
    QAbstractItemModelTester tester{tabs.tabItemsModel(), QAbstractItemModelTester::FailureReportingMode::Fatal};
};

// The same fixture and mappings, but posted work stays in the queue until the test runs the event
// loop.
class QueuedTabsServiceTest : public TabsServiceTest
{
protected:
    QueuedTabsServiceTest() : TabsServiceTest(std::make_shared<QueuedDispatcherService>()) {}
};

// The spies are in place before the one open, so a count of 1 means that going from no tab to the
// first one notifies once per signal.
TEST_F(TabsServiceTest, ANewTabIsAppendedGivenItsKindAndSelected)
{
    QSignalSpy changing(&tabs, &TabsService::currentTabChanging);
    QSignalSpy changed(&tabs, &TabsService::currentTabChanged);
    QSignalSpy index(&tabs, &TabsService::currentIndexChanged);

    // Writes into the journal that the tabs use, which places the model's insertion among the
    // tabs' own calls.
    QObject::connect(tabs.tabItemsModel(), &QAbstractItemModel::rowsInserted, &tabs,
                     [] { StandInTab::journal().append(QStringLiteral("row")); });
    const auto library = open(Tab::Archives);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(ids(), QStringList{QStringLiteral("Archives")});
    EXPECT_EQ(tabs.currentTab(), library);
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(standIn(library)->kind(), Tab::Archives);
    // The kind is set before anything reads the id; the tab hears it is kept before its row (and so its view)
    // is made; the redraw comes with the selection.
    EXPECT_EQ(StandInTab::journal(), (QStringList{QStringLiteral("new Archives"), QStringLiteral("kind Archives 0"),
                                                  QStringLiteral("kept Archives"), QStringLiteral("row"),
                                                  QStringLiteral("redraw Archives")}));
    EXPECT_EQ(changing.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(index.count(), 1);

    // The model answers by role, so the same row gives its id as text and its kind as a Tab.
    const QModelIndex row = tabs.tabItemsModel()->index(0);
    EXPECT_EQ(row.data(TabListModel::TabIdRole).toString(), QStringLiteral("Archives"));
    EXPECT_EQ(row.data(TabListModel::TabKindRole).value<Tab>(), Tab::Archives);
}

// Archives is selected by its own open and must stay so. As the redraw comes with the selection,
// the tab behind has had none.
TEST_F(TabsServiceTest, ATabOpenedWithoutSelectIsAppendedBehindAndNotRedrawn)
{
    const auto library = open(Tab::Archives);
    const auto bookmarks = open(Tab::Bookmarks, false);
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("Archives"), QStringLiteral("Bookmarks")}));
    EXPECT_EQ(tabs.currentTab(), library);
    EXPECT_EQ(standIn(bookmarks)->redrawCount(), 0);
}

// The id is known only once the tab is built, so a second open does construct an instance, gives
// it its kind, finds the id taken and disposes it. The open tab is what the caller ends up with.
TEST_F(TabsServiceTest, OpeningAnIdThatIsOpenDisposesTheNewInstanceAndSelectsTheOpenOneOnlyWithSelect)
{
    struct Case
    {
        const char *what;
        Tab kind;
        QVariantList arguments;
        QString id;
    };
    // One id made from an archive (abc gives Archive_abc), one fixed for its kind, and one made
    // from a category (SET_1 gives Search_SET_1).
    const Case cases[] = {
        {"archive", Tab::Archive, archiveArguments(QStringLiteral("abc")), QStringLiteral("Archive_abc")},
        {"settings", Tab::Settings, {}, QStringLiteral("Settings")},
        {"search in a category", Tab::SearchResults,
         {QVariant::fromValue(Main::Category{{}, QStringLiteral("SET_1"), QStringLiteral("Comics"), false, {}})},
         QStringLiteral("Search_SET_1")},
    };
    for (const Case &c : cases) {
        for (const bool select : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (select ? ", selected" : ", not selected"));
            // The round before left its tabs open; without this the first open below would already
            // be a duplicate.
            tabs.closeAllTabs();
            const auto first = open(c.kind, true, c.arguments);
            // Tools takes over as the current tab, so that selecting the first one again shows up
            // as a change.
            const auto other = open(Tab::Tools);
            ASSERT_EQ(tabs.currentTab(), other);
            StandInTab::journal().clear();
            QSignalSpy changed(&tabs, &TabsService::currentTabChanged);
            QSignalSpy inserted(tabs.tabItemsModel(), &QAbstractItemModel::rowsInserted);

            // Shared pointers compare by address, so this asks for the very same instance and not
            // just an equal id.
            EXPECT_EQ(open(c.kind, select, c.arguments), first);

            EXPECT_EQ(ids(), (QStringList{c.id, QStringLiteral("Tools")}));
            EXPECT_EQ(inserted.count(), 0);
            // The journal names tabs by id, which both instances share. Only this count on the
            // instance shows that the open tab was not the one disposed.
            EXPECT_EQ(standIn(first)->disposeCount(), 0);
            // For Settings this reads new, kind, dispose, and with select a redraw. There is no
            // "kept" entry, as the new instance never joins the list.
            QStringList expected{QStringLiteral("new ") + c.id, QStringLiteral("kind %1 %2").arg(c.id).arg(int(c.kind)),
                                 QStringLiteral("dispose ") + c.id};
            if (select)
                expected.append(QStringLiteral("redraw ") + c.id);
            EXPECT_EQ(StandInTab::journal(), expected);
            EXPECT_EQ(tabs.currentTab(), select ? first : other);
            EXPECT_EQ(changed.count(), select ? 1 : 0);
        }
    }
}

// A settings tab runs a refresh timer, so the instance thrown away by the second open must have
// its timer stopped by the dispose. Otherwise the count would be 2.
TEST_F(TabsServiceTest, OpeningSettingsTwiceLeavesOneRefreshTimerRunning)
{
    open(Tab::Settings);
    open(Tab::Settings);
    EXPECT_EQ(tabs.tabItems().size(), 1);
    EXPECT_EQ(SettingsTab::runningRefreshTimers(), 1);
    EXPECT_TRUE(dynamic_cast<SettingsTab *>(tabs.currentTab().get())->refreshing());

    tabs.closeTab(tabs.currentTab());
    EXPECT_EQ(SettingsTab::runningRefreshTimers(), 0);
}

// The types in the argument list choose the constructor, so the same kind is opened with different
// second arguments.
TEST_F(TabsServiceTest, ConstructorArgumentsReachTheTab)
{
    const QList<Main::Archive> group{archive(QStringLiteral("prev")), archive(QStringLiteral("next"))};
    const auto withGroup = open(Tab::Archive, true, archiveArguments(QStringLiteral("a1"), group));
    const auto *archiveTab = dynamic_cast<ArchiveTab *>(withGroup.get());
    ASSERT_NE(archiveTab, nullptr);
    EXPECT_EQ(archiveTab->archive().arcid, QStringLiteral("a1"));
    EXPECT_EQ(archiveTab->group(), group);

    // A saved state takes the place of the group here. The values come back through the tab's own
    // state, which shows that it was built from them.
    const ArchiveTabState saved(QStringLiteral("a2"), 4, true, {QStringLiteral("a3")});
    const auto restored = open(Tab::Archive, false, {QVariant::fromValue(archive(QStringLiteral("a2"))),
                                                     QVariant::fromValue(saved)});
    const auto state = std::dynamic_pointer_cast<ArchiveTabState>(restored->getTabState());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->page, 4);
    EXPECT_TRUE(state->wasOpen);
    EXPECT_EQ(state->next, QStringList{QStringLiteral("a3")});

    // Searches by text get a fresh random id each time, so two of them are two tabs.
    const auto first = open(Tab::SearchResults, false, {QStringLiteral("artist:someone")});
    const auto second = open(Tab::SearchResults, false, {QStringLiteral("artist:someone")});
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->customTabId().startsWith(QStringLiteral("Search_")));
    // A whole search state instead of a text, compared as one value with what the tab gives back.
    const SearchState search(QStringLiteral("q"), 3, true, false, QStringLiteral("title"), Order::Descending, {});
    const auto fromState = open(Tab::SearchResults, false, {QVariant::fromValue(search)});
    EXPECT_EQ(std::dynamic_pointer_cast<SearchTabState>(fromState->getTabState())->search, search);

    // Archives a1 and a2, two text searches and one search from a state make five. No notification
    // means that none of the argument lists was turned down.
    EXPECT_EQ(tabs.tabItems().size(), 5);
    EXPECT_TRUE(notifications.received().isEmpty());
}

TEST_F(TabsServiceTest, KindsWithoutAViewAreRefusedWithAWarningAndOpenNothing)
{
    const Tab unregistered[] = {Tab::ArchiveEdit, Tab::Categories, Tab::CategoryEdit, Tab::Web,
                                Tab::Tankoubons,  Tab::Tankoubon,  Tab::TankoubonEdit};
    open(Tab::Archives);
    for (const Tab kind : unregistered) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Cleared for each kind, so that the size of 1 below counts this refusal alone.
        notifications.clear();
        // Called directly, because open() fails the test when no tabOpened signal arrives.
        EXPECT_NO_THROW(tabs.openTab(kind, true, {}));
        ASSERT_EQ(notifications.received().size(), 1);
        EXPECT_EQ(notifications.received().first().severity, NotificationSeverity::Warning);
        EXPECT_FALSE(notifications.received().first().content.isEmpty());
    }
    EXPECT_EQ(ids(), QStringList{QStringLiteral("Archives")});
    EXPECT_EQ(tabs.currentIndex(), 0);
}

TEST_F(TabsServiceTest, ArgumentsThatFitNoConstructorOrAFailingConstructorOpenNothingAndSayWhy)
{
    // The fixture maps nothing to Web, so the failing class can go there without a duplicate key.
    tabs.mapTabToType<FailingTab>(Tab::Web);
    struct Case
    {
        const char *what;
        Tab kind;
        QVariantList arguments;
    };
    // Wrong type, too many arguments and a throw from inside the constructor end the same way: an
    // Error notification, where a kind without a class gives a Warning.
    const Case cases[] = {
        {"an archive tab without its archive", Tab::Archive, {QStringLiteral("abc")}},
        {"arguments for a tab that takes none", Tab::Settings, {1}},
        {"a constructor that throws", Tab::Web, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        notifications.clear();
        EXPECT_NO_THROW(tabs.openTab(c.kind, true, c.arguments));
        ASSERT_EQ(notifications.received().size(), 1);
        EXPECT_EQ(notifications.received().first().severity, NotificationSeverity::Error);
    }
    EXPECT_TRUE(tabs.tabItems().isEmpty());
    EXPECT_EQ(tabs.currentTab(), nullptr);
}

TEST_F(TabsServiceTest, MappingAKindTwiceRaisesAndKeepsTheFirstClass)
{
    EXPECT_THROW(tabs.mapTabToType<ToolsTab>(Tab::Archives), DuplicateKeyError);
    // Had the second mapping replaced the first, this tab would answer with the id Tools.
    EXPECT_EQ(open(Tab::Archives)->customTabId(), QStringLiteral("Archives"));
}

TEST_F(TabsServiceTest, SettingTheCurrentTab)
{
    const auto library = open(Tab::Archives);
    const auto tools = open(Tab::Tools, false);
    struct Case
    {
        const char *what;
        std::shared_ptr<ICustomTab> from;
        std::shared_ptr<ICustomTab> to;
        bool notifies;
        int libraryRedraws;
        int toolsRedraws;
    };
    // A change to no tab still notifies but has nothing to redraw; setting what is already set
    // does neither. From library to tools gives one notification of each sort and one redraw, of
    // tools only.
    const Case cases[] = {
        {"the same tab", library, library, false, 0, 0},
        {"another tab", library, tools, true, 0, 1},
        {"none", tools, nullptr, true, 0, 0},
        {"none again", nullptr, nullptr, false, 0, 0},
        {"a tab from none", nullptr, library, true, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Done before the counts are read and the spies are made, so that getting to the starting
        // tab is not counted.
        tabs.setCurrentTab(c.from);
        const int libraryBefore = standIn(library)->redrawCount();
        const int toolsBefore = standIn(tools)->redrawCount();
        QSignalSpy changed(&tabs, &TabsService::currentTabChanged);
        // Compared only in rows that notify; in the others the handler must not run at all.
        std::shared_ptr<ICustomTab> seenWhileChanging = library;
        int changingCount = 0;
        const auto connection = QObject::connect(&tabs, &TabsService::currentTabChanging, [&] {
            ++changingCount;
            seenWhileChanging = tabs.currentTab();
        });

        tabs.setCurrentTab(c.to);
        // The handler holds references to variables of this round. Left connected, it would be
        // called by the next round's first setCurrentTab, after they are gone.
        QObject::disconnect(connection);

        EXPECT_EQ(tabs.currentTab(), c.to);
        EXPECT_EQ(changingCount, c.notifies ? 1 : 0);
        EXPECT_EQ(changed.count(), c.notifies ? 1 : 0);
        if (c.notifies) {
            EXPECT_EQ(seenWhileChanging, c.from) << "the changing notification comes before the store";
        }
        // Redraw counts grow over the whole test, so each round looks at the difference.
        EXPECT_EQ(standIn(library)->redrawCount() - libraryBefore, c.libraryRedraws);
        EXPECT_EQ(standIn(tools)->redrawCount() - toolsBefore, c.toolsRedraws);
    }
}

TEST_F(TabsServiceTest, TheCurrentIndexFollowsTheCurrentTabAndSelectsByRow)
{
    open(Tab::Archives);
    const auto bookmarks = open(Tab::Bookmarks, false);
    const auto tools = open(Tab::Tools, false);

    // The strip is Archives, Bookmarks, Tools, so row 2 is Tools.
    tabs.setCurrentIndex(2);
    EXPECT_EQ(tabs.currentTab(), tools);
    QSignalSpy index(&tabs, &TabsService::currentIndexChanged);

    // A row before the current one goes: the same tab, one row up.
    tabs.closeTabAt(0);
    EXPECT_EQ(tabs.currentTab(), tools);
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_EQ(index.count(), 1);

    // Two rows are left, so 7 is outside the list. That selects no tab, and the index becomes -1.
    tabs.setCurrentIndex(7);
    EXPECT_EQ(tabs.currentTab(), nullptr);
    EXPECT_EQ(tabs.currentIndex(), -1);
    // With Archives closed, Bookmarks has moved up to row 0.
    tabs.setCurrentIndex(0);
    EXPECT_EQ(tabs.currentTab(), bookmarks);
}

// A dragged tab lands where it is dropped; the current tab stays the current one, at its new row.
TEST_F(TabsServiceTest, MovingATabReordersTheStripAndKeepsTheCurrentTab)
{
    open(Tab::Archives);
    open(Tab::Bookmarks, false);
    const auto tools = open(Tab::Tools, false);
    open(Tab::Settings, false);
    tabs.setCurrentTab(tools);
    const QString A = QStringLiteral("Archives"), B = QStringLiteral("Bookmarks"), T = QStringLiteral("Tools"),
                  S = QStringLiteral("Settings");
    // The rows build on each other: each one moves within the order that the one before left, so a
    // row put in between changes what the later ones expect. The start is A B T S with T current;
    // moving 2 to 0 gives T A B S.
    const struct
    {
        const char *name;
        // The target is the row the tab has afterwards. Moving 0 to 3 in T A B S gives A B S T,
        // whereas Qt's own beginMoveRows would call that destination 4.
        int from, to;
        QStringList order;
        int currentIndex;
    } cases[] = {
        {"the current one forwards", 2, 0, {T, A, B, S}, 0},
        {"the current one to the end", 0, 3, {A, B, S, T}, 3},
        {"another one over the current", 0, 3, {B, S, T, A}, 2},
        {"another one before the current", 3, 0, {A, B, S, T}, 3},
        {"another one behind the current, which stays", 1, 2, {A, S, B, T}, 3},
        {"onto itself", 1, 1, {A, S, B, T}, 3},
        {"from outside the list", 4, 0, {A, S, B, T}, 3},
        {"to outside the list", 0, -1, {A, S, B, T}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy index(&tabs, &TabsService::currentIndexChanged);
        QSignalSpy moved(tabs.tabItemsModel(), &QAbstractItemModel::rowsMoved);
        // Taken before the move, because whether a signal is due depends on what really changed.
        const int indexBefore = tabs.currentIndex();
        const QStringList before = ids();
        tabs.moveTab(c.from, c.to);
        EXPECT_EQ(ids(), c.order);
        // One move signal for a real move and none for 1 to 1 or for rows outside 0 to 3.
        EXPECT_EQ(moved.count(), before == c.order ? 0 : 1);
        EXPECT_EQ(tabs.currentTab(), tools);
        EXPECT_EQ(tabs.currentIndex(), c.currentIndex);
        // This follows the current tab's row and not the move. Moving 1 to 2 in A B S T swaps B
        // and S while T stays at 3: the model reports a move, the index reports nothing.
        EXPECT_EQ(index.count(), indexBefore == c.currentIndex ? 0 : 1);
        // Each row still answers for its own tab.
        for (int row = 0; row < c.order.size(); ++row)
            EXPECT_EQ(tabs.tabItemsModel()->index(row).data(TabListModel::TabIdRole).toString(), c.order.at(row));
    }
}

TEST_F(TabsServiceTest, ClosingATabDisposesItFirstAndLeavesTheCurrentTabAlone)
{
    const auto library = open(Tab::Archives);
    const auto tools = open(Tab::Tools, false);
    StandInTab::journal().clear();

    // Starts at a value that no journal count can have, so a handler that did not run cannot pass
    // for a good result.
    int rowsWhenDisposed = -1;
    // Notes how many journal entries exist just before the row goes. 1 means that the dispose was
    // already written by then.
    QObject::connect(tabs.tabItemsModel(), &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&] { rowsWhenDisposed = StandInTab::journal().count(); });
    QSignalSpy changed(&tabs, &TabsService::currentTabChanged);

    tabs.closeTab(library);
    EXPECT_EQ(StandInTab::journal(), QStringList{QStringLiteral("dispose Archives")});
    EXPECT_EQ(rowsWhenDisposed, 1) << "disposed before it was removed";
    EXPECT_EQ(ids(), QStringList{QStringLiteral("Tools")});
    // The tab view picks the next tab; until then the closed tab is still the current one, and no row shows it.
    EXPECT_EQ(tabs.currentTab(), library);
    EXPECT_EQ(tabs.currentIndex(), -1);
    EXPECT_EQ(changed.count(), 0);

    // Closing it again, or a tab that was never open, disposes nothing a second time.
    tabs.closeTab(library);
    // This new tab has the same id as the open Tools tab but is another instance. Closing goes by
    // instance, so the open one stays and is not disposed.
    tabs.closeTab(std::make_shared<ToolsTab>());
    tabs.closeTab(nullptr);
    tabs.closeTabAt(5);
    EXPECT_EQ(standIn(library)->disposeCount(), 1);
    EXPECT_EQ(ids(), QStringList{QStringLiteral("Tools")});
    EXPECT_EQ(standIn(tools)->disposeCount(), 0);
}

TEST_F(TabsServiceTest, ClosingAllTabsDisposesThemInStripOrderThenEmptiesTheList)
{
    open(Tab::Archives);
    open(Tab::Archive, false, archiveArguments(QStringLiteral("x")));
    const auto settings = open(Tab::Settings, true);
    open(Tab::Bookmarks, false);
    StandInTab::journal().clear();
    // Counts signals and not rows: four tabs go in one removal, after all four were disposed.
    QSignalSpy removed(tabs.tabItemsModel(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&tabs, &TabsService::currentTabChanged);

    tabs.closeAllTabs();

    EXPECT_EQ(StandInTab::journal(),
              (QStringList{QStringLiteral("dispose Archives"), QStringLiteral("dispose Archive_x"),
                           QStringLiteral("dispose Settings"), QStringLiteral("dispose Bookmarks")}));
    EXPECT_TRUE(tabs.tabItems().isEmpty());
    EXPECT_EQ(removed.count(), 1);
    // As with closing a single tab, the service does not choose a successor and keeps the closed
    // tab as the current one.
    EXPECT_EQ(tabs.currentTab(), settings);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(SettingsTab::runningRefreshTimers(), 0);

    // An id that was open before can be opened again.
    open(Tab::Settings);
    EXPECT_EQ(ids(), QStringList{QStringLiteral("Settings")});
}

TEST_F(TabsServiceTest, FullscreenNotifiesBothNamesOnceForEachRealChange)
{
    QStringList order;
    // Each entry notes what fullscreen() answers while the signal is sent. The changing pair must
    // still see the old value and the changed pair the new one.
    for (const auto &[signal, name] : {std::pair{&TabsService::fullscreenChanging, "changing Fullscreen"},
                                       std::pair{&TabsService::windowedChanging, "changing Windowed"},
                                       std::pair{&TabsService::fullscreenChanged, "changed Fullscreen"},
                                       std::pair{&TabsService::windowedChanged, "changed Windowed"}}) {
        // Each handler owns its name. The list is held by reference, which works because the
        // signals are sent before this test body ends.
        QObject::connect(&tabs, signal, [&order, name = QString::fromLatin1(name), this] {
            order.append(name + (tabs.fullscreen() ? QStringLiteral(" on") : QStringLiteral(" off")));
        });
    }
    EXPECT_FALSE(tabs.fullscreen());
    EXPECT_TRUE(tabs.windowed());

    tabs.setFullscreen(true);
    // The second call sets what is already set and must add no entries to the four from the first.
    tabs.setFullscreen(true);
    EXPECT_TRUE(tabs.fullscreen());
    EXPECT_FALSE(tabs.windowed());
    EXPECT_EQ(order, (QStringList{QStringLiteral("changing Fullscreen off"), QStringLiteral("changing Windowed off"),
                                  QStringLiteral("changed Fullscreen on"), QStringLiteral("changed Windowed on")}));
    tabs.setFullscreen(false);
    // Four from switching on and four from switching off.
    EXPECT_EQ(order.size(), 8);
    EXPECT_TRUE(tabs.windowed());
}

TEST_F(TabsServiceTest, TheBackRequestGoesToTheCurrentTab)
{
    // With no current tab there is nobody to ask, and the answer is false.
    EXPECT_FALSE(tabs.backRequested());
    const auto library = open(Tab::Archives);
    EXPECT_FALSE(tabs.backRequested());
    standIn(library)->setHandlesBack(true);
    EXPECT_TRUE(tabs.backRequested());
    // Of the three requests the first came before the tab was open, so two reached it. The first
    // of those was answered false, the second true.
    EXPECT_EQ(StandInTab::journal().count(QStringLiteral("back Archives")), 2);
}

TEST_F(TabsServiceTest, TheTabCommandOpensASelectedTabWithoutArguments)
{
    QSignalSpy opened(&tabs, &TabsService::tabOpened);
    // Called by name through the meta-object, so the compiler does not check that the method
    // exists or can be invoked. The assertion does.
    ASSERT_TRUE(QMetaObject::invokeMethod(&tabs, "openTabCommand", Q_ARG(Tavrel::Shared::Models::Tab, Tab::Tools)));
    // No wait is needed, as the stub dispatcher has finished by the time the call returns.
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(ids(), QStringList{QStringLiteral("Tools")});
    EXPECT_EQ(tabs.currentIndex(), 0);
}

TEST_F(QueuedTabsServiceTest, ANewTabIsSelectedThroughTheDispatcherAnOpenOneAtOnce)
{
    // Not through open(), which would wait and so hide the state before the dispatcher has run.
    tabs.openTab(Tab::Archives, true, {});
    // Appended at once, selected once the dispatcher has run.
    EXPECT_EQ(ids(), QStringList{QStringLiteral("Archives")});
    EXPECT_EQ(tabs.currentTab(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return tabs.currentTab() != nullptr; }));
    const auto library = tabs.currentTab();

    // Makes another tab the current one, so that the next call has something to change.
    open(Tab::Tools);
    ASSERT_NE(tabs.currentTab(), library);
    // The cast holds because this fixture made the dispatcher. An unchanged count after the next
    // open shows that the selection of an open tab was not posted.
    const int posted = static_cast<QueuedDispatcherService &>(*dispatcher).posted;
    tabs.openTab(Tab::Archives, true, {});
    EXPECT_EQ(tabs.currentTab(), library);
    EXPECT_EQ(static_cast<QueuedDispatcherService &>(*dispatcher).posted, posted);
}

TEST_F(QueuedTabsServiceTest, ATabClosedBeforeTheDispatcherRanIsNotSelected)
{
    QSignalSpy opened(&tabs, &TabsService::tabOpened);
    tabs.openTab(Tab::Bookmarks, true, {});
    // Closed while its selection is still queued. When that runs, the tab is no longer in the list
    // and must be passed over; tabOpened is still sent, which is what the test waits for.
    tabs.closeTab(tabs.getTabFromId(QStringLiteral("Bookmarks")));
    ASSERT_TRUE(opened.wait(5000));
    EXPECT_EQ(tabs.currentTab(), nullptr);
    EXPECT_TRUE(tabs.tabItems().isEmpty());
}

TEST_F(QueuedTabsServiceTest, OpensFromAWorkerThreadHappenOnTheUiThreadInCallOrder)
{
    // QString names the constructor's argument, so that a list with one string can build this tab.
    tabs.mapTabToType<ThreadTab, QString>(Tab::Web);
    QSignalSpy opened(&tabs, &TabsService::tabOpened);
    // The worker is finished when this returns, but this thread has not run its event loop since,
    // so the three opens are still waiting.
    onWorker([this] {
        tabs.openTab(Tab::Web, false, {QStringLiteral("first")});
        tabs.openTab(Tab::Web, false, {QStringLiteral("second")});
        tabs.openTab(Tab::Web, true, {QStringLiteral("third")});
    });
    // Nothing happened on the worker.
    EXPECT_TRUE(tabs.tabItems().isEmpty());

    // Running the event loop here is what lets the queued opens happen.
    ASSERT_TRUE(spinUntil([&] { return opened.count() == 3; }));
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    for (const auto &tab : tabs.tabItems())
        EXPECT_EQ(static_cast<ThreadTab *>(tab.get())->madeOn, QThread::currentThread());
    // Only the third open asked to be selected.
    EXPECT_EQ(tabs.currentTab(), tabs.getTabFromId(QStringLiteral("third")));
}

TEST_F(QueuedTabsServiceTest, AnUnregisteredKindFromAWorkerIsRefusedOnTheUiThread)
{
    onWorker([this] { tabs.openTab(Tab::Categories, true, {}); });
    // The worker has ended by now, yet the refusal may still be in the queue, so the test runs the
    // event loop until the notification is there.
    ASSERT_TRUE(spinUntil([&] { return !notifications.received().isEmpty(); }));
    EXPECT_EQ(notifications.received().first().severity, NotificationSeverity::Warning);
    EXPECT_TRUE(tabs.tabItems().isEmpty());
}

} // namespace
