/*
 * Exercises the host page's tab strip through its QML items: closing, dragging, session restore
 * and the back mouse button. openWithTabs() builds the starting strip, lookups by index or by tab
 * find the matching item, and clickAt() sends mouse events to it; results are then checked in the
 * tabs service and, where it matters, in the strip as drawn. Two orders matter. The tab kinds are
 * remapped before openTab() is called for them, and the strip is laid out before a tab's button is
 * clicked, since a click goes to coordinates and not to an item.
 */
#include "Shared/Models/SearchState.h"
#include "Shared/Services/KindTypeMap.h"
#include "Ui/Views/Controls/ModernTab.h"
#include "tests/Ui/Pages/HostTabPageFixture.h"
#include "tests/Ui/Tabs/StandInTabs.h"

#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QTest>

#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::SearchState;
using Shared::Models::Tab;
using Shared::Services::Constructor;
using Ui::Views::Controls::ModernTab;

// The library, bookmarks and search tabs open in the strip; the last two are stand-ins with content views.
class HostTabPageTabsTest : public HostTabPageFixture
{
protected:
    // Leaves the library at index 0, bookmarks at 1 and the searches from 2 on in the order given.
    // For {"first", "second"} that makes 2 + 2 = 4 tabs. The tabs are opened unselected, so the
    // library stays current.
    void openWithTabs(const QStringList &searches)
    {
        // The stand-ins take these kinds over from the program's own tabs once the services are up.
        openHostPage([this] {
            m_tabs->remapTabToType<StandInBookmarksTab>(Tab::Bookmarks);
            m_tabs->remapTabToType<StandInSearchTab, Constructor<SearchState>>(Tab::SearchResults);
        });
        // A failed ASSERT inside openHostPage() returns from that function alone, so the failure
        // is looked up here before any tab is opened.
        ASSERT_FALSE(HasFatalFailure());
        m_tabs->openTab(Tab::Bookmarks, false, {});
        for (const QString &query : searches)
            openSearch(query);
        ASSERT_TRUE(spinUntil([this, &searches] { return m_tabs->tabItems().size() == 2 + searches.size(); }));
    }

    void openSearch(const QString &query, bool select = false)
    {
        SearchState search;
        search.query = query;
        m_tabs->openTab(Tab::SearchResults, select, {QVariant::fromValue(search)});
    }

    // The pointer does not own the tab, and closing the tab destroys it. A test that looks at a
    // tab across its closing holds it in a QPointer.
    [[nodiscard]] ModernTab *tabAt(int index) const
    {
        return dynamic_cast<ModernTab *>(m_tabs->tabItemsModel()->at(index).get());
    }

    // The strip's button of the tab at `index`.
    [[nodiscard]] QQuickItem *tabButton(int index) const
    {
        // The buttons are matched by their index property, so the order in which the item tree
        // yields them does not matter. After a drag or a close the button has to be looked up
        // again. Null means that the strip has no button for this index, which the closing tests
        // use to show that none is left over.
        const QList<QQuickItem *> buttons = findItems(pageView(), QStringLiteral("TabButton"));
        for (QQuickItem *button : std::as_const(buttons)) {
            if (button->property("index").toInt() == index)
                return button;
        }
        return nullptr;
    }

    // The content view of a tab, while its loader has one.
    [[nodiscard]] QQuickItem *contentView(const ModernTab *tab) const
    {
        // The loader is recognised by the tab it serves, not by its position. The result is null
        // both when no loader serves the tab and when its loader holds no item.
        const QList<QQuickItem *> loaders = findItems(pageView(), QStringLiteral("TabContentLoader"));
        for (QQuickItem *loader : std::as_const(loaders)) {
            if (loader->property("tab").value<QObject *>() == tab)
                return loader->property("item").value<QQuickItem *>();
        }
        return nullptr;
    }

    // The strip has been laid out with every tab in full view.
    [[nodiscard]] bool stripLaidOut(int count) const
    {
        // Both rectangles are taken in scene coordinates so that their edges can be compared. With
        // a strip from 0 to 800, a button from 760 to 880 fails on its right edge. A button not
        // created yet also counts as not laid out, and after three seconds without success the
        // result is false.
        return spinUntil([this, count] {
            QQuickItem *list = item(QStringLiteral("TabList"));
            const QRectF strip = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
            for (int index = 0; index < count; ++index) {
                QQuickItem *button = tabButton(index);
                if (!button)
                    return false;
                const QRectF placed = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
                if (placed.left() < strip.left() || placed.right() > strip.right())
                    return false;
            }
            return true;
        }, std::chrono::seconds(3));
    }

    // Unlike the fixture's click(), this takes the item itself and any mouse button, as the tab
    // buttons share one name and cannot be told apart by it.
    void clickAt(QQuickItem *target, Qt::MouseButton button) const
    {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible());
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), button, Qt::NoModifier, centre.toPoint());
    }
};

// The library tab has no close button and ignores a middle click: it is closed by the host page's own close,
// which the strip's buttons call.
enum class CloseBy { CloseButton, MiddleClick, HostPage };

// The indices `current` and `closed` refer to the strip before closing: 0 is Archives, 1
// Bookmarks, 2 Search_a. The ids in `left` and `currentAfter` describe it afterwards, in strip
// order.
struct CloseCase
{
    const char *name;
    int current;
    int closed;
    CloseBy by;
    QStringList left;
    // Empty: no tab is current.
    QString currentAfter;
};

class HostTabPageCloseTest : public HostTabPageTabsTest, public ::testing::WithParamInterface<CloseCase>
{
};

// Watches one tab from the click to its destruction, then compares the service and the strip with
// the expected remainder.
TEST_P(HostTabPageCloseTest, ClosingDisposesTheTabAndSelectsItsNeighbour)
{
    const CloseCase &close = GetParam();
    openWithTabs({QStringLiteral("a")});
    ASSERT_EQ(tabIds(), (QStringList{QStringLiteral("Archives"), QStringLiteral("Bookmarks"), QStringLiteral("Search_a")}));
    m_tabs->setCurrentIndex(close.current);
    ASSERT_TRUE(stripLaidOut(3)) << "a tab is out of view although they all fit";

    // Guarded pointers, because both the tab and its view are expected to be destroyed during the
    // test; they turn null when that happens.
    QPointer<ModernTab> closed = tabAt(close.closed);
    ASSERT_FALSE(closed.isNull());
    // The content view must be gone while its tab still exists: a view bound to its tab would otherwise read a
    // destroyed object.
    QPointer<QQuickItem> view = contentView(closed);
    // A view is required even for a tab that is not current, as in the case that closes index 2
    // while 0 is selected.
    ASSERT_FALSE(view.isNull());
    // Each signal appends its name, so the joined list proves the order of the three steps and
    // also that none of them happened twice.
    QStringList events;
    QObject::connect(closed.data(), &ModernTab::disposed, [&events] { events.append(QStringLiteral("disposed")); });
    QObject::connect(view.data(), &QObject::destroyed, [&events] { events.append(QStringLiteral("view gone")); });
    QObject::connect(closed.data(), &QObject::destroyed, [&events] { events.append(QStringLiteral("tab gone")); });

    if (close.by == CloseBy::CloseButton)
        clickAt(findItem(tabButton(close.closed), QStringLiteral("CloseTabButton")), Qt::LeftButton);
    else if (close.by == CloseBy::MiddleClick)
        clickAt(tabButton(close.closed), Qt::MiddleButton);
    else // from the event loop, as a click reaches it
        QMetaObject::invokeMethod(page(), [this, index = close.closed] { page()->closeTab(index); }, Qt::QueuedConnection);

    // Destruction may come later than the click, so events are processed until both objects are
    // gone. On a timeout the message shows which steps were reached.
    ASSERT_TRUE(spinUntil([&] { return closed.isNull() && view.isNull(); }))
        << events.join(QStringLiteral(", ")).toStdString() << " tab " << closed.isNull() << " view " << view.isNull();
    EXPECT_EQ(events.join(QStringLiteral(", ")), QStringLiteral("disposed, view gone, tab gone"));
    EXPECT_EQ(tabIds(), close.left);
    EXPECT_EQ(m_tabs->currentTab() ? m_tabs->currentTab()->customTabId() : QString(), close.currentAfter);
    // The index may change although the current tab does not: with index 2 current and 0 closed,
    // Search_a stays selected but moves to index 1. If no tab were current, looking up the empty
    // id would give -1, the service's own value for none.
    EXPECT_EQ(m_tabs->currentIndex(), close.left.indexOf(close.currentAfter));
    // The strip shows what is left, its selection included.
    for (int index = 0; index < close.left.size(); ++index) {
        QQuickItem *button = tabButton(index);
        ASSERT_NE(button, nullptr) << index;
        // Every header here is its tab's id.
        EXPECT_EQ(button->property("text").toString(), close.left.at(index));
        EXPECT_EQ(button->property("checked").toBool(), close.left.at(index) == close.currentAfter) << index;
    }
    // One past the last expected tab: a button left over from the closed tab would be found here.
    EXPECT_EQ(tabButton(close.left.size()), nullptr);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// Closing the current tab selects the one that followed it: closing 1 of three gives Search_a,
// closing 0 gives Bookmarks. At the end nothing follows, so closing 2 falls back to Bookmarks.
// Closing another tab leaves the selection on the same tab.
INSTANTIATE_TEST_SUITE_P(
    Closing, HostTabPageCloseTest,
    ::testing::Values(CloseCase{"CurrentInTheMiddle", 1, 1, CloseBy::CloseButton,
                                {QStringLiteral("Archives"), QStringLiteral("Search_a")}, QStringLiteral("Search_a")},
                      CloseCase{"CurrentInTheMiddleByMiddleClick", 1, 1, CloseBy::MiddleClick,
                                {QStringLiteral("Archives"), QStringLiteral("Search_a")}, QStringLiteral("Search_a")},
                      CloseCase{"CurrentAtTheEnd", 2, 2, CloseBy::CloseButton,
                                {QStringLiteral("Archives"), QStringLiteral("Bookmarks")}, QStringLiteral("Bookmarks")},
                      CloseCase{"CurrentFirst", 0, 0, CloseBy::HostPage,
                                {QStringLiteral("Bookmarks"), QStringLiteral("Search_a")}, QStringLiteral("Bookmarks")},
                      CloseCase{"AnotherBeforeTheCurrent", 2, 0, CloseBy::HostPage,
                                {QStringLiteral("Bookmarks"), QStringLiteral("Search_a")}, QStringLiteral("Search_a")},
                      CloseCase{"AnotherAfterTheCurrent", 0, 2, CloseBy::MiddleClick,
                                {QStringLiteral("Archives"), QStringLiteral("Bookmarks")}, QStringLiteral("Archives")}),
    [](const ::testing::TestParamInfo<CloseCase> &close) { return std::string(close.param.name); });

// Closes the tab that is not current first, so that the last close is the one that takes the
// selection away.
TEST_F(HostTabPageTabsTest, ClosingTheLastTabLeavesNoneCurrent)
{
    openWithTabs({});
    ASSERT_TRUE(stripLaidOut(2));
    // The bookmarks tab from its button, then the library, which has none, through the host page's close.
    clickAt(findItem(tabButton(1), QStringLiteral("CloseTabButton")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([this] { return m_tabs->tabItems().size() == 1; }));
    page()->closeTab(0);
    ASSERT_TRUE(spinUntil([this] { return m_tabs->tabItems().empty(); }));
    EXPECT_EQ(m_tabs->currentTab(), nullptr);
    EXPECT_EQ(m_tabs->currentIndex(), -1);
    // The page has to let go of the tab and of its view as well, and a back request with nobody to
    // ask must report false.
    EXPECT_EQ(page()->currentTab(), nullptr);
    EXPECT_EQ(page()->currentTabControl(), nullptr);
    EXPECT_FALSE(page()->backRequested());
    EXPECT_EQ(tabButton(0), nullptr);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(HostTabPageTabsTest, TheLibraryTabCannotBeClosedFromTheStrip)
{
    openWithTabs({});
    ASSERT_TRUE(stripLaidOut(2));
    // The library's close button exists but is hidden, so its presence is asserted before its
    // visibility.
    QQuickItem *close = findItem(tabButton(0), QStringLiteral("CloseTabButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->isVisible());
    // A closable tab shows its close button at all times, neither selected nor under the pointer too.
    QQuickItem *otherClose = findItem(tabButton(1), QStringLiteral("CloseTabButton"));
    ASSERT_NE(otherClose, nullptr);
    // Settles that the bookmarks tab is neither selected nor hovered; otherwise its visible close
    // button could be owed to either state.
    EXPECT_FALSE(tabButton(1)->property("selected").toBool());
    EXPECT_FALSE(tabButton(1)->property("hovered").toBool());
    EXPECT_TRUE(otherClose->isVisible());
    // Icon and close button exclude each other: the library shows its icon, the closable tab its
    // button.
    EXPECT_TRUE(findItem(tabButton(0), QStringLiteral("TabIcon"))->isVisible());
    EXPECT_FALSE(findItem(tabButton(1), QStringLiteral("TabIcon"))->isVisible());
    clickAt(tabButton(0), Qt::MiddleButton);
    // A close that was merely queued by the middle click would take effect here, before the tabs
    // are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(tabIds(), (QStringList{QStringLiteral("Archives"), QStringLiteral("Bookmarks")}));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// A tab dragged to another place in the strip stays there: its close button closes it there, and the session
// saved afterwards reopens the tabs in the new order.
TEST_F(HostTabPageTabsTest, ADraggedTabKeepsItsNewPlaceInTheStripAndTheSession)
{
    openWithTabs({QStringLiteral("first"), QStringLiteral("second")});
    ASSERT_TRUE(stripLaidOut(4));
    ASSERT_EQ(m_tabs->currentIndex(), 0);

    // The last tab, its left edge taken to just inside the second tab's.
    QQuickItem *dragged = tabButton(3);
    const QPoint from = dragged->mapToScene(QPointF(dragged->width() / 2, dragged->height() / 2)).toPoint();
    // The distance is negative, as the tab moves left. With the second tab's left edge at 200 and
    // the dragged tab's at 600, it is 204 - 600 = -396.
    const int by = static_cast<int>(tabButton(1)->mapToScene(QPointF(4, 0)).x() - dragged->mapToScene(QPointF(0, 0)).x());
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
    // Multiplying before dividing makes the last step land exactly on the target: -396 * 20 / 20
    // is -396, while -396 / 20 * 20 would stop at -380 in whole numbers.
    for (int step = 1; step <= 20; ++step)
        QTest::mouseMove(window(), from + QPoint(by * step / 20, 0));
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, from + QPoint(by, 0));
    EXPECT_EQ(tabIds(), (QStringList{QStringLiteral("Archives"), QStringLiteral("Search_second"), QStringLiteral("Bookmarks"),
                                     QStringLiteral("Search_first")}));
    // The selection belongs to the tab and not to a place: dragging an unselected tab must not
    // select it.
    EXPECT_EQ(m_tabs->currentTab()->customTabId(), QStringLiteral("Archives"));
    ASSERT_TRUE(stripLaidOut(4));
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(tabButton(index)->property("text").toString(), tabIds().at(index));
        EXPECT_EQ(tabButton(index)->property("checked").toBool(), index == 0) << index;
    }
    // Saves the session while the dragged order is in place and before any tab is closed.
    runTask(m_session->suspend());

    // Index 2 is the bookmarks tab after the drag. Its button has to close that tab and not the
    // one that stood there before.
    clickAt(findItem(tabButton(2), QStringLiteral("CloseTabButton")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([this] { return m_tabs->tabItems().size() == 3; }));
    EXPECT_EQ(tabIds(), (QStringList{QStringLiteral("Archives"), QStringLiteral("Search_second"), QStringLiteral("Search_first")}));

    // From the end backwards: closing index 1 first would move the other search tab down to 1 and
    // leave nothing at 2.
    m_tabs->closeTabAt(2);
    m_tabs->closeTabAt(1);
    runTask(m_session->restore());
    ASSERT_TRUE(spinUntil([this] { return m_tabs->tabItems().size() == 3; }));
    // The searches return in the dragged order, second before first. Bookmarks, open when the
    // session was saved, is not among the restored tabs.
    EXPECT_EQ(tabIds(), (QStringList{QStringLiteral("Archives"), QStringLiteral("Search_second"), QStringLiteral("Search_first")}));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(HostTabPageTabsTest, RestoreTipReopensTheSavedTabsBehindTheCurrentOne)
{
    openWithTabs({QStringLiteral("first"), QStringLiteral("second")});
    // The session has to be saved while the search tabs are still open, since these are what the
    // tip brings back.
    runTask(m_session->suspend());
    // Back to the library alone, as a new start would show it.
    m_tabs->closeTabAt(3);
    // Closing goes on from the highest index down, so that the remaining indices stay valid.
    m_tabs->closeTabAt(2);
    m_tabs->closeTabAt(1);
    ASSERT_EQ(tabIds(), QStringList{QStringLiteral("Archives")});
    EXPECT_FALSE(isShown(QStringLiteral("RestoreSessionTip")));

    // The tip follows this flag of the session service; closing the tabs did not bring it up, as
    // checked just before.
    m_session->setShowRestore(true);
    ASSERT_TRUE(spinUntil([this] { return isShown(QStringLiteral("RestoreSessionTip")); }));
    EXPECT_EQ(findItem(item(QStringLiteral("RestoreSessionTip")), QStringLiteral("TeachingTipTitle"))->property("text").toString(),
              QStringLiteral("Restore last session"));
    // Top right, 33 below the top.
    QQuickItem *tipItem = item(QStringLiteral("RestoreSessionTip"));
    // Measured against the page's view and not the window, so that the distance from the top is
    // the page's own.
    const QRectF tip = tipItem->mapRectToItem(pageView(), QRectF(0, 0, tipItem->width(), tipItem->height()));
    EXPECT_DOUBLE_EQ(tip.top(), 33);
    EXPECT_GT(tip.left(), pageView()->width() / 2);

    // A click elsewhere leaves it: in a corner of the content, where the library shows no card.
    QQuickItem *content = item(QStringLiteral("TabContent"));
    ASSERT_NE(content, nullptr);
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                      content->mapToScene(QPointF(4, content->height() - 4)).toPoint());
    EXPECT_TRUE(isShown(QStringLiteral("RestoreSessionTip")));

    clickAt(findItem(item(QStringLiteral("RestoreSessionTip")), QStringLiteral("TeachingTipActionButton")), Qt::LeftButton);
    // The click clears the flag at once, while the tabs may take a while to open and are waited
    // for.
    EXPECT_FALSE(m_session->showRestore());
    ASSERT_TRUE(spinUntil([this] { return m_tabs->tabItems().size() == 3; }));
    // Give a late selection the chance to go wrong.
    QTest::qWait(50);
    EXPECT_FALSE(isShown(QStringLiteral("RestoreSessionTip")));
    // The restored searches are appended behind the library in their saved order, and the library
    // stays current.
    EXPECT_EQ(tabIds(), (QStringList{QStringLiteral("Archives"), QStringLiteral("Search_first"), QStringLiteral("Search_second")}));
    EXPECT_EQ(m_tabs->currentTab()->customTabId(), QStringLiteral("Archives"));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(HostTabPageTabsTest, RestoreTipCloseButtonOnlyCloses)
{
    openWithTabs({QStringLiteral("kept")});
    runTask(m_session->suspend());
    // With the search tab closed there is something to restore; were it still open, an unwanted
    // restore could go unnoticed.
    m_tabs->closeTabAt(2);
    m_session->setShowRestore(true);
    ASSERT_TRUE(spinUntil([this] { return isShown(QStringLiteral("RestoreSessionTip")); }));

    clickAt(findItem(item(QStringLiteral("RestoreSessionTip")), QStringLiteral("TeachingTipCloseButton")), Qt::LeftButton);
    EXPECT_FALSE(m_session->showRestore());
    EXPECT_FALSE(isShown(QStringLiteral("RestoreSessionTip")));
    // Time for a restore to show itself, if the close button had started one.
    QTest::qWait(200);
    EXPECT_EQ(tabIds(), (QStringList{QStringLiteral("Archives"), QStringLiteral("Bookmarks")}));

    // Offered again later, it shows again.
    m_session->setShowRestore(true);
    EXPECT_TRUE(isShown(QStringLiteral("RestoreSessionTip")));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(HostTabPageTabsTest, BackMouseButtonIsOfferedToTheCurrentTab)
{
    openWithTabs({QStringLiteral("back")});
    std::vector<QString> asked;
    // Every tab gets a handler that records its own id, so a request offered to the wrong tab
    // would show up under that tab's name.
    for (int index = 0; index < 3; ++index) {
        ModernTab *tab = tabAt(index);
        tab->addGoBack([&asked, tab] {
            asked.push_back(tab->customTabId());
            return true;
        });
    }
    m_tabs->setCurrentIndex(2);
    // The clicks go to the content's coordinates, so the newly selected tab's view has to be
    // visible first. The first half of the condition keeps the second from reading a null view.
    ASSERT_TRUE(spinUntil([this] { return contentView(tabAt(2)) && contentView(tabAt(2))->isVisible(); }));

    // Over the content and over the strip alike.
    clickAt(item(QStringLiteral("TabContent")), Qt::BackButton);
    clickAt(item(QStringLiteral("TabStrip")), Qt::BackButton);
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("Search_back"), QStringLiteral("Search_back")}));
    // Other buttons are not a back request.
    clickAt(item(QStringLiteral("TabContent")), Qt::ForwardButton);
    clickAt(item(QStringLiteral("TabContent")), Qt::RightButton);
    // Still two entries: neither the forward nor the right button reached a handler.
    EXPECT_EQ(asked.size(), 2U);

    // After the switch the same click must ask the library, as the third entry, and no longer the
    // search tab.
    m_tabs->setCurrentIndex(0);
    clickAt(item(QStringLiteral("TabContent")), Qt::BackButton);
    ASSERT_EQ(asked.size(), 3U);
    EXPECT_EQ(asked.back(), QStringLiteral("Archives"));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
