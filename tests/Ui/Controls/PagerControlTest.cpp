/*
 * Tests the pager first as a bare C++ object, with its template applied by hand, and then as a QML
 * item in the harness's window, driven by mouse and keyboard. Both halves record
 * selectedIndexChanged as (new, previous) pairs and compare the whole list, so the number, order
 * and values of the announcements all count. Indexes start at 0 while the entries of the page list
 * start at 1, and a page count of -1 leaves the end open. Applying the template is itself
 * announced, so tests of later actions start recording, or empty the record, after it.
 */
#include "Ui/Views/Controls/PagerControl.h"
#include "tests/Support/Async.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Ui::Views::Controls::PagerControl;
using Events = std::vector<std::pair<int, int>>;

// What the pager announced, in order.
class Announcements
{
public:
    explicit Announcements(PagerControl *pager)
    {
        // The lambda holds this object's address, but the connection lives as long as the pager.
        // The pager must therefore announce nothing once this object is gone, and this object must
        // stay where it was built.
        QObject::connect(pager, &PagerControl::selectedIndexChanged, pager,
                         [this](int newPageIndex, int previousPageIndex) {
                             m_events.emplace_back(newPageIndex, previousPageIndex);
                         });
    }

    // Empties the record while handing it over, so each call returns only what came since the one
    // before.
    [[nodiscard]] Events take() { return std::exchange(m_events, {}); }

private:
    Events m_events;
};

// Text for a failure message: {{4, 5}, {4, 4}} reads "(4, 5) (4, 4) ", and no events give an empty
// text.
std::string describe(const Events &events)
{
    std::string text;
    for (const auto &[next, previous] : events)
        text += "(" + std::to_string(next) + ", " + std::to_string(previous) + ") ";
    return text;
}

// The numbers a page list should hold, counted from 1; upTo(0) is the empty list.
QList<int> upTo(int last)
{
    QList<int> numbers;
    for (int number = 1; number <= last; ++number)
        numbers.append(number);
    return numbers;
}

// Choose, SetCount and SetIndex use the case's argument; for the four buttons it is ignored.
enum class Action { First, Previous, Next, Last, Choose, SetCount, SetIndex };

struct PagerCase
{
    const char *name;
    // The count before the action; -1 is an open count.
    int pages;
    // Has to be in range for that count, or the template would correct it before the action runs.
    int index;
    Action action;
    int argument;
    // Only what the action itself causes; the announcement made by applying the template is not
    // among them.
    Events events;
    int indexAfter;
    // The entries of the page list afterwards (1 to this many).
    int listedAfter;
};

// Calls the handlers directly that the buttons and the drop-down stand for, so no window or QML is
// needed.
void act(PagerControl &pager, Action action, int argument)
{
    switch (action) {
    case Action::First: pager.firstButtonClicked(); break;
    case Action::Previous: pager.previousButtonClicked(); break;
    case Action::Next: pager.nextButtonClicked(); break;
    case Action::Last: pager.lastButtonClicked(); break;
    case Action::Choose: pager.comboBoxSelectionChanged(argument); break;
    case Action::SetCount: pager.setNumberOfPages(argument); break;
    case Action::SetIndex: pager.setSelectedPageIndex(argument); break;
    }
}

TEST(PagerControlTest, TheIndexStaysInRangeAndEveryCorrectionIsAnnouncedTwice)
{
    // An index set out of range gives two pairs: first the corrected index with the rejected one,
    // then the corrected index with the one held before. Next on page index 4 of 5 tries 5, hence
    // (4, 5) and then (4, 4). The target may be computed from the count: Last under an open count
    // tries -1 - 1 = -2, hence (0, -2) and (0, 7). When a smaller count overtakes the current
    // index, one pair is enough, as in (4, 7). An open count lists 100 entries, yet the index may
    // go beyond them.
    const PagerCase cases[] = {
        {"Next on the last page", 5, 4, Action::Next, 0, {{4, 5}, {4, 4}}, 4, 5},
        {"Previous on the first page", 5, 0, Action::Previous, 0, {{0, -1}, {0, 0}}, 0, 5},
        {"First on the first page", 5, 0, Action::First, 0, {}, 0, 5},
        {"Last on the last page", 5, 4, Action::Last, 0, {}, 4, 5},
        {"Next in the middle", 5, 2, Action::Next, 0, {{3, 2}}, 3, 5},
        {"Previous in the middle", 5, 2, Action::Previous, 0, {{1, 2}}, 1, 5},
        {"First from the middle", 5, 2, Action::First, 0, {{0, 2}}, 0, 5},
        {"Last from the middle", 5, 2, Action::Last, 0, {{4, 2}}, 4, 5},
        {"page 3 chosen in the drop-down", 5, 1, Action::Choose, 2, {{2, 1}}, 2, 5},
        {"the drop-down lost its selection", 5, 3, Action::Choose, -1, {{0, -1}, {0, 3}}, 0, 5},
        {"the owner sets a page past the end", 5, 2, Action::SetIndex, 9, {{4, 9}, {4, 2}}, 4, 5},
        {"the owner sets a negative page", 5, 2, Action::SetIndex, -3, {{0, -3}, {0, 2}}, 0, 5},
        {"the owner sets the page it has", 5, 2, Action::SetIndex, 2, {}, 2, 5},
        {"more pages", 3, 1, Action::SetCount, 5, {}, 1, 5},
        {"fewer pages, the index past the new end", 10, 7, Action::SetCount, 5, {{4, 7}}, 4, 5},
        // One past the new last page goes to the new last page, not to the first.
        {"fewer pages, the index one past the new end", 10, 5, Action::SetCount, 5, {{4, 5}}, 4, 5},
        {"fewer pages, the index on the new last page", 10, 4, Action::SetCount, 5, {}, 4, 5},
        {"no pages left", 5, 3, Action::SetCount, 0, {{0, -1}, {0, 3}}, 0, 0},
        {"no pages left on the first page", 5, 0, Action::SetCount, 0, {}, 0, 0},
        {"an open count", 5, 2, Action::SetCount, -1, {}, 2, 100},
        {"Next under an open count has no end", -1, 150, Action::Next, 0, {{151, 150}}, 151, 100},
        {"Last under an open count goes to the first page", -1, 7, Action::Last, 0, {{0, -2}, {0, 7}}, 0, 100},
        {"an open count closes", -1, 7, Action::SetCount, 3, {{2, 7}}, 2, 3},
    };
    for (const PagerCase &c : cases) {
        SCOPED_TRACE(c.name);
        PagerControl pager;
        // Count and index are set before the template, while the pager only stores them; the
        // template then checks both together.
        pager.setNumberOfPages(c.pages);
        pager.setSelectedPageIndex(c.index);
        pager.applyTemplate();
        // Guards the table: a start index that was corrected would make the expected pairs
        // meaningless.
        ASSERT_EQ(pager.selectedPageIndex(), c.index);
        // Made only now, because applyTemplate() announces the starting page.
        Announcements announced(&pager);
        act(pager, c.action, c.argument);
        const Events events = announced.take();
        EXPECT_EQ(events, c.events) << describe(events);
        EXPECT_EQ(pager.selectedPageIndex(), c.indexAfter);
        EXPECT_EQ(pager.pages()->numbers(), upTo(c.listedAfter));
    }
}

// Growing and shrinking must arrive as row insertions and removals at the end of the list. A model
// reset would make attached views drop what they know about the rows that stay.
TEST(PagerControlTest, ThePageListIsTrimmedAndExtendedInPlace)
{
    PagerControl pager;
    // Watches every change of the model and aborts the program at the first breach of the item
    // model rules, such as a row count that disagrees with the signals.
    QAbstractItemModelTester tester(pager.pages(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    pager.setNumberOfPages(3);
    pager.applyTemplate();
    // The spies start after the template has filled the list with three rows, so that filling is
    // not counted.
    QSignalSpy inserted(pager.pages(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(pager.pages(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(pager.pages(), &QAbstractItemModel::modelReset);

    pager.setNumberOfPages(5);
    ASSERT_EQ(inserted.size(), 1);
    // The signal carries parent, first row and last row. Going from 3 to 5 pages adds rows 3 and
    // 4, which hold the page numbers 4 and 5.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 4);
    EXPECT_EQ(pager.pages()->data(pager.pages()->index(3)), QVariant(4));
    EXPECT_EQ(pager.pages()->data(pager.pages()->index(4)), QVariant(5));

    pager.setNumberOfPages(10);
    // Shrinking from 10 to 5 takes rows 5 to 9 away in one signal rather than one for each row.
    pager.setNumberOfPages(5);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 5);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 9);
    EXPECT_EQ(reset.size(), 0);
    // QML delegates reach the page number under this role name.
    EXPECT_EQ(pager.pages()->roleNames().value(Qt::DisplayRole), QByteArray("display"));
}

TEST(PagerControlTest, WithoutItsTemplateThePagerStoresAndStaysQuiet)
{
    PagerControl pager;
    pager.setPrefixText(QStringLiteral("Seite"));
    pager.setSuffixText(QStringLiteral("von"));
    Announcements announced(&pager);
    pager.setNumberOfPages(5);
    // Past the end of five pages, yet kept as it is, because nothing is checked before the
    // template. The next click then simply adds one and gives 10.
    pager.setSelectedPageIndex(9);
    pager.nextButtonClicked();
    EXPECT_EQ(pager.selectedPageIndex(), 10);
    EXPECT_TRUE(announced.take().empty());
    EXPECT_TRUE(pager.pages()->numbers().isEmpty());
    EXPECT_FALSE(pager.hasTemplate());

    // The template corrects what was stored, then tells the owner the page it is on.
    pager.applyTemplate();
    // The first pair is the correction of 10 to the last page, the second the opening
    // announcement, whose previous index is -1.
    EXPECT_EQ(announced.take(), (Events{{4, 10}, {4, -1}}));
    EXPECT_EQ(pager.selectedPageIndex(), 4);
    EXPECT_EQ(pager.pages()->numbers(), upTo(5));
    // Applying the template puts the control's own labels over the texts set earlier.
    EXPECT_EQ(pager.prefixText(), QStringLiteral("Page"));
    EXPECT_EQ(pager.suffixText(), QStringLiteral("of"));
}

// With nothing to correct, only the opening pair (index, -1) is left. Index 0 counts as in range
// even with no pages, and under an open count 250 stands although the list is shorter.
TEST(PagerControlTest, TheTemplateAnnouncesAPageInRangeOnce)
{
    struct Case
    {
        int pages;
        int index;
        Events events;
    };
    for (const Case &c : {Case{5, 3, {{3, -1}}}, Case{5, 0, {{0, -1}}}, Case{0, 0, {{0, -1}}},
                          Case{-1, 250, {{250, -1}}}}) {
        SCOPED_TRACE(c.pages);
        PagerControl pager;
        pager.setNumberOfPages(c.pages);
        pager.setSelectedPageIndex(c.index);
        Announcements announced(&pager);
        pager.applyTemplate();
        EXPECT_EQ(announced.take(), c.events);
    }
}

// The pager as the lists show it: its own view, in the program's window.
class PagerControlViewTest : public ::testing::Test
{
protected:
    // A failed start is fatal here, so the test body is skipped instead of running without a
    // window.
    void SetUp() override { ASSERT_TRUE(m_harness.start()); }

    void TearDown() override
    {
        // The scene goes first, so that warnings raised while it is torn down are still among
        // those checked below.
        m_root.reset();
        EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
    }

    // Builds a scene with one pager and returns it, or null if the QML did not load, which callers
    // must check. The properties are pasted into the pager's QML body, separated by semicolons,
    // and so take effect while it is being created. The handler is in place by then too and
    // catches the opening announcement.
    PagerControl *show(const QByteArray &properties)
    {
        QQmlComponent component(m_harness.engine());
        component.setData("import QtQuick\nimport Tavrel.Ui\nItem {\n width: 600; height: 100\n"
                          " property var events: []\n"
                          " PagerControl {\n objectName: \"pager\"\n width: 600\n"
                          " onSelectedIndexChanged: (newPageIndex, previousPageIndex) =>"
                          " parent.events.push([newPageIndex, previousPageIndex])\n"
                              + properties + "\n }\n}\n",
                          QUrl(QStringLiteral("qrc:/tests/PagerScene.qml")));
        // create() hands over ownership, and m_root keeps the scene alive until TearDown.
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and null is returned.
        EXPECT_NE(m_root, nullptr) << component.errorString().toStdString();
        if (!m_root)
            return nullptr;
        // Over whatever page the window shows.
        m_root->setParentItem(m_harness.window()->contentItem());
        m_root->setZ(1000);
        return qobject_cast<PagerControl *>(findItem(m_root.get(), QStringLiteral("pager")));
    }

    // What the owner's handler received, in order, since the last call.
    Events taken()
    {
        Events events;
        for (const QVariant &entry : m_root->property("events").toList()) {
            const QVariantList pair = entry.toList();
            events.emplace_back(pair.value(0).toInt(), pair.value(1).toInt());
        }
        // Clears the list in the scene, so the next call sees only later announcements.
        m_root->setProperty("events", QVariantList());
        return events;
    }

    // Clicks the middle of the item through the window, so the event takes the normal delivery
    // path and a disabled item can refuse it. If the item is missing, the assertion leaves only
    // this helper, not the calling test.
    void clickOn(const char *name)
    {
        QQuickItem *target = findItem(m_root.get(), QString::fromLatin1(name));
        ASSERT_NE(target, nullptr) << name;
        QTest::mouseClick(m_harness.window(), Qt::LeftButton, Qt::NoModifier,
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    [[nodiscard]] QString text(const char *name) const
    {
        QQuickItem *label = findItem(m_root.get(), QString::fromLatin1(name));
        // A missing label yields a text that no expectation uses, so the comparison fails and
        // shows why.
        return label ? label->property("text").toString() : QStringLiteral("<none>");
    }

    // The drop-down must exist in the scene: the lookup is used without a check for null.
    [[nodiscard]] int comboIndex() const
    {
        return findItem(m_root.get(), QStringLiteral("ComboBoxDisplay"))->property("currentIndex").toInt();
    }

    // The order of these members matters: they are destroyed from the bottom up, so the scene goes
    // before the harness with its engine and window, and the warnings outlast both.
    QmlWarnings m_warnings;
    MainWindowHarness m_harness;
    std::unique_ptr<QQuickItem> m_root;
};

TEST_F(PagerControlViewTest, ReadsPageBoxOfTotalWithTheControlsOwnLabels)
{
    // The texts given here are there to be replaced: the labels below must still read "Page" and
    // "of".
    PagerControl *pager = show("numberOfPages: 12; selectedPageIndex: 3; prefixText: \"Seite\"; suffixText: \"von\"");
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(text("PrefixTextLabel"), QStringLiteral("Page"));
    EXPECT_EQ(text("SuffixTextLabel"), QStringLiteral("of"));
    EXPECT_EQ(text("TotalNumberOfPagesLabel"), QStringLiteral("12"));
    // The box holds the index 3 but shows the page number 4.
    EXPECT_EQ(comboIndex(), 3);
    EXPECT_EQ(findItem(m_root.get(), QStringLiteral("ComboBoxDisplay"))->property("displayText").toString(),
              QStringLiteral("4"));
    // The owner heard of the page as soon as the pager was made.
    EXPECT_EQ(taken(), (Events{{3, -1}}));

    const std::pair<const char *, const char *> tips[] = {{"FirstPageButton", "First page"},
                                                          {"PreviousPageButton", "Previous page"},
                                                          {"NextPageButton", "Next page"},
                                                          {"LastPageButton", "Last page"}};
    for (const auto &[button, tip] : tips) {
        QQuickItem *found = findItem(m_root.get(), QString::fromLatin1(button));
        ASSERT_NE(found, nullptr) << button;
        EXPECT_EQ(found->property("toolTipText").toString(), QString::fromLatin1(tip)) << button;
        // Page index 3 of 12 has pages on both sides, so each of the four buttons has somewhere to
        // go.
        EXPECT_TRUE(found->isEnabled()) << button;
    }
    // In reading order: first, previous, the box, next, last.
    const char *order[] = {"FirstPageButton", "PreviousPageButton", "PrefixTextLabel", "ComboBoxDisplay",
                           "SuffixTextLabel", "TotalNumberOfPagesLabel", "NextPageButton", "LastPageButton"};
    // Starts below 0, so an item at the very left edge still counts as further right.
    qreal left = -1;
    for (const char *name : order) {
        QQuickItem *found = findItem(m_root.get(), QString::fromLatin1(name));
        ASSERT_NE(found, nullptr) << name;
        // Scene coordinates make the items comparable even if they do not share a parent.
        const qreal x = found->mapToScene(QPointF(0, 0)).x();
        EXPECT_GT(x, left) << name;
        left = x;
    }
}

TEST_F(PagerControlViewTest, TheButtonsAndTheDropDownMoveThePageAndTheDropDownFollows)
{
    PagerControl *pager = show("numberOfPages: 5; selectedPageIndex: 0");
    ASSERT_NE(pager, nullptr);
    // Drops the opening announcement, so the first step sees only its own.
    taken();
    struct Step
    {
        const char *button;
        Events events;
        int index;
    };
    // The steps share one pager and build on each other. From index 4, Next tries 5 and is brought
    // back, giving (4, 5) and (4, 4); First then goes from 4 to 0, and pressing it again changes
    // nothing and announces nothing.
    const Step steps[] = {
        {"PreviousPageButton", {{0, -1}, {0, 0}}, 0},
        {"NextPageButton", {{1, 0}}, 1},
        {"LastPageButton", {{4, 1}}, 4},
        {"NextPageButton", {{4, 5}, {4, 4}}, 4},
        {"FirstPageButton", {{0, 4}}, 0},
        {"FirstPageButton", {}, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.button);
        clickOn(step.button);
        EXPECT_EQ(taken(), step.events);
        EXPECT_EQ(pager->selectedPageIndex(), step.index);
        // The drop-down must follow after every click, including those whose index was corrected.
        EXPECT_EQ(comboIndex(), step.index);
    }

    // Choosing in the drop-down: the arrow keys on it choose the next entry.
    QQuickItem *combo = findItem(m_root.get(), QStringLiteral("ComboBoxDisplay"));
    // Key events reach the item with active focus in the active window, so both must be settled
    // before the key is sent.
    combo->forceActiveFocus();
    m_harness.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_harness.window()));
    QTest::keyClick(m_harness.window(), Qt::Key_Down);
    // The steps ended on index 0, so Down chooses entry 1, and the pager announces it once like
    // any other move.
    EXPECT_EQ(taken(), (Events{{1, 0}}));
    EXPECT_EQ(pager->selectedPageIndex(), 1);
}

TEST_F(PagerControlViewTest, FewerPagesKeepTheDropDownOnTheNewLastPage)
{
    PagerControl *pager = show("numberOfPages: 10; selectedPageIndex: 7");
    ASSERT_NE(pager, nullptr);
    taken();
    pager->setNumberOfPages(5);
    EXPECT_EQ(taken(), (Events{{4, 7}}));
    // Removing rows 5 to 9 takes away the entry the box stood on. Had the box fallen back to no
    // selection, the pager would have gone to the first page, as it does when -1 is chosen.
    EXPECT_EQ(comboIndex(), 4);
    EXPECT_EQ(pager->pages()->count(), 5);
    EXPECT_EQ(text("TotalNumberOfPagesLabel"), QStringLiteral("5"));
    // Now the index 4 lies exactly one past the new last page and has to land on 3, not on 0.
    pager->setNumberOfPages(4);
    EXPECT_EQ(taken(), (Events{{3, 4}}));
    EXPECT_EQ(comboIndex(), 3);
}

// Disabling the pager covers the buttons inside it, since Qt Quick items inherit the disabled
// state from their parent. Announcements made during creation are dropped before the clicks.
TEST_F(PagerControlViewTest, ADisabledPagerTakesNoClicks)
{
    PagerControl *pager = show("numberOfPages: 5; selectedPageIndex: 2; enabled: false");
    ASSERT_NE(pager, nullptr);
    taken();
    clickOn("NextPageButton");
    clickOn("FirstPageButton");
    EXPECT_TRUE(taken().empty());
    EXPECT_EQ(pager->selectedPageIndex(), 2);
}

// A navigation button's fill and glyph by state: the subtle fills under the pointer and pressed, and while the
// pager is disabled the disabled subtle fill and the disabled text colour.
TEST_F(PagerControlViewTest, NavigationButtonsTakeTheirStateColours)
{
    PagerControl *pager = show("numberOfPages: 5; selectedPageIndex: 2");
    ASSERT_NE(pager, nullptr);
    QQmlEngine *engine = m_harness.engine();
    QQuickItem *button = findItem(m_root.get(), QStringLiteral("PreviousPageButton"));
    ASSERT_NE(button, nullptr);
    // The colours are read afresh on each call, because the states below change them.
    const auto background = [&] {
        return findItem(button, QStringLiteral("NavigationBackground"))->property("color").value<QColor>();
    };
    const auto glyph = [&] {
        return findItem(button, QStringLiteral("NavigationGlyph"))->property("color").value<QColor>();
    };
    // The cases run in order on the same button and leave their state behind, so a later one has
    // to undo whatever would hide its own colours.
    const struct
    {
        const char *state;
        std::function<void()> enter;
        const char *background;
        const char *glyph;
    } cases[] = {
        {"at rest", [] {}, "subtleFillColorTransparent", "textFillColorPrimary"},
        {"under the pointer", [&] {
             // Offscreen, the toolkit does not turn hovering on by itself.
             button->setProperty("hoverEnabled", true);
             // Moving to a point off the button first makes the next move a real entry.
             QTest::mouseMove(m_harness.window(), QPoint(1, 99));
             QTest::mouseMove(m_harness.window(),
                              button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
         },
         "pagerControlPageNavigationButtonBackgroundPointerOver", "pagerControlPageNavigationButtonForegroundPointerOver"},
        {"pressed", [&] { button->setProperty("down", true); }, "pagerControlPageNavigationButtonBackgroundPressed",
         "pagerControlPageNavigationButtonForegroundPressed"},
        {"disabled", [&] {
             // An invalid QVariant resets the property instead of storing a value, so the forced
             // press ends before the disabled colours are read.
             button->setProperty("down", QVariant());
             pager->setEnabled(false);
         },
         "pagerControlPageNavigationButtonBackgroundDisabled", "pagerControlPageNavigationButtonForegroundDisabled"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        c.enter();
        // The fill is polled until it reaches the expected colour; the glyph is read once after
        // that.
        EXPECT_TRUE(spinUntil([&] { return background() == themeColor(engine, c.background); }))
            << background().name(QColor::HexArgb).toStdString();
        EXPECT_EQ(glyph(), themeColor(engine, c.glyph));
    }
    // The aliases stand for the theme's own fills.
    EXPECT_EQ(themeColor(engine, "pagerControlPageNavigationButtonBackgroundDisabled"),
              themeColor(engine, "subtleFillColorDisabled"));
    // Comparing resolved colours rather than names keeps these checks valid in whichever theme is
    // active.
    EXPECT_EQ(themeColor(engine, "pagerControlPageNavigationButtonBackgroundPressed"),
              themeColor(engine, "subtleFillColorTertiary"));
    EXPECT_EQ(themeColor(engine, "pagerControlPageNavigationButtonForegroundDisabled"),
              themeColor(engine, "textFillColorDisabled"));
    EXPECT_EQ(themeColor(engine, "pagerControlPageNavigationButtonBackgroundPointerOver"),
              themeColor(engine, "subtleFillColorSecondary"));
    // Under the pointer the glyph keeps its resting colour, so the fill alone shows that state.
    EXPECT_EQ(themeColor(engine, "pagerControlPageNavigationButtonForegroundPointerOver"),
              themeColor(engine, "textFillColorPrimary"));
    // The glyph is drawn in the button's font size, which the theme leaves at the controls' text size.
    EXPECT_EQ(findItem(button, QStringLiteral("NavigationGlyph"))->property("size").toInt(), 14);
    EXPECT_EQ(findItem(button, QStringLiteral("NavigationBackground"))->property("radius").toInt(), 4);
    EXPECT_EQ(button->width(), 40);
    EXPECT_EQ(button->height(), 40);
}

} // namespace
} // namespace Tavrel::Testing
