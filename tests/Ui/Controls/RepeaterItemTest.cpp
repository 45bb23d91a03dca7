/*
 * Sends synthetic mouse and key events to a clickable item in a real window and checks which of
 * its two signals come out, with what arguments, and when it looks pressed. SetUp() builds the
 * scene from inline QML and points both items' clocks at m_now, so a hold takes no real time:
 * click() presses, adds the hold to m_now and releases. An Emitted has to be made before the input
 * it is to record. TearDown() fails a test that left QML warnings behind. The list test stands
 * outside the fixture, with a scene of its own and the item's clock left as it is.
 */
#include "Ui/Views/Controls/RepeaterItem.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace Tavrel::Testing {
namespace {

using namespace std::chrono_literals;
using Ui::Views::Controls::RepeaterItem;

// Two clickable items and a plain field in a window of their own, on a clock the test moves by hand.
class RepeaterItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData(R"(
import QtQuick
import Tavrel.Ui
Item {
    width: 400; height: 300
    RepeaterItem {
        objectName: "first"
        x: 20; y: 20; width: 120; height: 60
        commandParameter: "the archive"
        dataContext: "the context"
        Rectangle { anchors.fill: parent; color: "grey" }
    }
    RepeaterItem {
        objectName: "second"
        x: 200; y: 20; width: 120; height: 60
    }
    Item {
        objectName: "field"
        x: 20; y: 200; width: 100; height: 40
        focus: true
    }
}
)",
                          QUrl(QStringLiteral("qrc:/tests/RepeaterItemScene.qml")));
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_NE(m_root, nullptr) << component.errorString().toStdString();
        m_window.resize(400, 300);
        // Sets only the visual parent: the window draws the scene and sends it input, while m_root
        // goes on owning it.
        m_root->setParentItem(m_window.contentItem());
        m_window.show();
        m_window.requestActivate();
        // An item has active focus only in an active window, so the key tests need activation and
        // not just a window on screen.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        for (const char *name : {"first", "second"}) {
            auto *item = qobject_cast<RepeaterItem *>(findItem(m_root.get(), QString::fromLatin1(name)));
            ASSERT_NE(item, nullptr) << name;
            // The lambda reads m_now through `this` on each call, so moving the time on needs no
            // second setClock().
            item->setClock([this] { return m_now; });
        }
    }

    void TearDown() override { EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString(); }

    // SetUp() has already asserted that both names resolve, so the tests use the result unchecked.
    [[nodiscard]] RepeaterItem *item(const char *name = "first") const
    {
        return qobject_cast<RepeaterItem *>(findItem(m_root.get(), QString::fromLatin1(name)));
    }

    // QTest's mouse calls take window coordinates, which scene coordinates match here. The first
    // item gives (20 + 60, 20 + 30) = (80, 50).
    [[nodiscard]] QPoint centre(QQuickItem *of) const
    {
        return of->mapToScene(QPointF(of->width() / 2, of->height() / 2)).toPoint();
    }

    // A press held `held` on the clock, released where it was pressed.
    void click(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, std::chrono::milliseconds held,
               QPoint at = {})
    {
        // A QPoint is null when both coordinates are 0, so leaving `at` out means the centre of
        // the first item, and the window's very corner cannot be asked for.
        const QPoint where = at.isNull() ? centre(item()) : at;
        QTest::mousePress(&m_window, button, modifiers, where);
        m_now += held;
        QTest::mouseRelease(&m_window, button, modifiers, where);
    }

    // Members are destroyed in reverse order: the scene goes before the window and the engine that
    // made it, and the warning collector goes last.
    QmlWarnings m_warnings;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
    // Runs on from case to case within a test, so what matters is the time added between a press
    // and its release.
    std::chrono::milliseconds m_now{100000};
};

// What one item emitted.
struct Emitted
{
    // A spy counts from its construction, so an Emitted made inside a loop starts each case at
    // zero.
    explicit Emitted(RepeaterItem *item)
        : invoked(item, &RepeaterItem::invoked)
        , clicked(item, &RepeaterItem::clicked)
    {
    }

    // Carries the command's item, then `select`.
    QSignalSpy invoked;
    QSignalSpy clicked;
};

struct PointerCase
{
    const char *name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    std::chrono::milliseconds held;
    // Whether the click counts, and what `select` it carries when it does.
    bool counts;
    // Not compared where `counts` is false.
    bool select;
};

// The middle button and Ctrl turn `select` off, Shift and Alt leave it on, and the right button
// gives nothing. Traced for the second row: the first added 0, so the press comes at 100000 and
// the release at 100299. Those 299 ms are under the limit and give one invoked, with `select`
// true, and one clicked. One millisecond more gives neither.
TEST_F(RepeaterItemTest, QuickLeftAndMiddleClicksRunTheCommandAndTellWhetherToBringTheTabForward)
{
    const PointerCase cases[] = {
        {"left at once", Qt::LeftButton, Qt::NoModifier, 0ms, true, true},
        {"left held 299 ms", Qt::LeftButton, Qt::NoModifier, 299ms, true, true},
        {"left held 300 ms", Qt::LeftButton, Qt::NoModifier, 300ms, false, false},
        {"left held long", Qt::LeftButton, Qt::NoModifier, 5000ms, false, false},
        {"middle", Qt::MiddleButton, Qt::NoModifier, 10ms, true, false},
        {"middle held 299 ms", Qt::MiddleButton, Qt::NoModifier, 299ms, true, false},
        {"middle held 300 ms", Qt::MiddleButton, Qt::NoModifier, 300ms, false, false},
        {"Ctrl and left", Qt::LeftButton, Qt::ControlModifier, 10ms, true, false},
        {"Ctrl and middle", Qt::MiddleButton, Qt::ControlModifier, 10ms, true, false},
        {"Shift and left", Qt::LeftButton, Qt::ShiftModifier, 10ms, true, true},
        {"Alt and left", Qt::LeftButton, Qt::AltModifier, 10ms, true, true},
        {"Shift, Alt and left", Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, 10ms, true, true},
        {"right", Qt::RightButton, Qt::NoModifier, 10ms, false, false},
        {"Ctrl and right", Qt::RightButton, Qt::ControlModifier, 10ms, false, false},
    };
    for (const PointerCase &c : cases) {
        SCOPED_TRACE(c.name);
        Emitted emitted(item());
        click(c.button, c.modifiers, c.held);
        // Fatal, because the at(0) calls below would otherwise index an empty spy.
        ASSERT_EQ(emitted.invoked.size(), c.counts ? 1 : 0);
        ASSERT_EQ(emitted.clicked.size(), c.counts ? 1 : 0);
        if (c.counts) {
            EXPECT_EQ(emitted.invoked.at(0).at(0), QVariant(QStringLiteral("the archive")));
            EXPECT_EQ(emitted.invoked.at(0).at(1).toBool(), c.select);
            EXPECT_EQ(emitted.clicked.at(0).at(0), QVariant(QStringLiteral("the context")));
        }
        // However the press ended, the item no longer looks pressed.
        EXPECT_FALSE(item()->isPressed());
    }
}

// The double-click event must neither swallow the second press, which would leave one click, nor
// count on top of it, which would make three. The clock stands still, so both halves are holds of
// 0 ms.
TEST_F(RepeaterItemTest, EachHalfOfADoubleClickIsAClick)
{
    Emitted emitted(item());
    QTest::mouseDClick(&m_window, Qt::LeftButton, Qt::NoModifier, centre(item()));
    EXPECT_EQ(emitted.invoked.size(), 2);
    EXPECT_EQ(emitted.clicked.size(), 2);
    EXPECT_FALSE(item()->isPressed());
}

TEST_F(RepeaterItemTest, ThePressedLookLastsFromThePressToItsEnd)
{
    struct Case
    {
        const char *name;
        Qt::MouseButton button;
        bool pressed;
    };
    for (const Case &c : {Case{"left", Qt::LeftButton, true}, Case{"middle", Qt::MiddleButton, true},
                          Case{"right", Qt::RightButton, false}}) {
        SCOPED_TRACE(c.name);
        // Counts transitions: a press that shows gives two, to pressed and back, and a right press
        // none. A flicker during the hold would be caught as well.
        QSignalSpy changes(item(), &RepeaterItem::pressedChanged);
        QTest::mousePress(&m_window, c.button, Qt::NoModifier, centre(item()));
        EXPECT_EQ(item()->isPressed(), c.pressed);
        // Held on: still pressed, long past the click limit.
        m_now += 2s;
        EXPECT_EQ(item()->isPressed(), c.pressed);
        QTest::mouseRelease(&m_window, c.button, Qt::NoModifier, centre(item()));
        EXPECT_FALSE(item()->isPressed());
        EXPECT_EQ(changes.size(), c.pressed ? 2 : 0);
    }
}

// The two signals are gated apart. Disabling the command holds back invoked alone, and an unset
// parameter or context stops neither signal but arrives as an invalid QVariant.
TEST_F(RepeaterItemTest, WithoutACommandOrWithItDisabledAClickStillRaisesClicked)
{
    // Nothing bound: the command's item is null.
    RepeaterItem *bare = item("second");
    {
        Emitted emitted(bare);
        // The point has to be given, or click() would press the first item. This centre is (260,
        // 50).
        click(Qt::LeftButton, Qt::NoModifier, 0ms, centre(bare));
        ASSERT_EQ(emitted.invoked.size(), 1);
        EXPECT_FALSE(emitted.invoked.at(0).at(0).isValid());
        ASSERT_EQ(emitted.clicked.size(), 1);
        EXPECT_FALSE(emitted.clicked.at(0).at(0).isValid());
    }
    item()->setCommandEnabled(false);
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
        Emitted emitted(item());
        click(button, Qt::NoModifier, 0ms);
        EXPECT_EQ(emitted.invoked.size(), 0);
        ASSERT_EQ(emitted.clicked.size(), 1);
        EXPECT_EQ(emitted.clicked.at(0).at(0), QVariant(QStringLiteral("the context")));
    }
}

TEST_F(RepeaterItemTest, ADisabledItemNeitherLooksPressedNorRunsAnything)
{
    // Qt Quick takes active focus away from a disabled item, so the order matters: the keys below
    // are sent after the item had the focus and lost it.
    item()->forceActiveFocus();
    item()->setEnabled(false);
    Emitted emitted(item());
    QSignalSpy changes(item(), &RepeaterItem::pressedChanged);
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
        QTest::mousePress(&m_window, button, Qt::NoModifier, centre(item()));
        EXPECT_FALSE(item()->isPressed());
        QTest::mouseRelease(&m_window, button, Qt::NoModifier, centre(item()));
    }
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QTest::keyPress(&m_window, key);
        EXPECT_FALSE(item()->isPressed());
        QTest::keyRelease(&m_window, key);
    }
    EXPECT_EQ(emitted.invoked.size(), 0);
    EXPECT_EQ(emitted.clicked.size(), 0);
    EXPECT_EQ(changes.size(), 0);
}

// Disabling has to clear the press by itself, before a release arrives. The first release then
// meets a disabled item, the second an enabled one with no press left to complete.
TEST_F(RepeaterItemTest, DisablingAPressedItemEndsThePressWithoutAClick)
{
    Emitted emitted(item());
    QTest::mousePress(&m_window, Qt::LeftButton, Qt::NoModifier, centre(item()));
    ASSERT_TRUE(item()->isPressed());
    item()->setEnabled(false);
    EXPECT_FALSE(item()->isPressed());
    QTest::mouseRelease(&m_window, Qt::LeftButton, Qt::NoModifier, centre(item()));
    // Enabled again, the stale press gives nothing either.
    item()->setEnabled(true);
    QTest::mouseRelease(&m_window, Qt::LeftButton, Qt::NoModifier, centre(item()));
    EXPECT_EQ(emitted.invoked.size(), 0);
    EXPECT_EQ(emitted.clicked.size(), 0);
}

// The keyboard path differs from the mouse path: clicked comes on the release, and invoked does
// not come although a click on the same item would raise it.
TEST_F(RepeaterItemTest, EnterAndSpaceRaiseClickedAndNeverTheCommand)
{
    item()->forceActiveFocus();
    ASSERT_TRUE(item()->hasActiveFocus());
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        // QTest::toString hands over a new[] copy; it is ours to free.
        const std::unique_ptr<char[]> name(QTest::toString(key));
        SCOPED_TRACE(name.get());
        Emitted emitted(item());
        QTest::keyPress(&m_window, key);
        EXPECT_TRUE(item()->isPressed());
        EXPECT_EQ(emitted.clicked.size(), 0);
        QTest::keyRelease(&m_window, key);
        EXPECT_FALSE(item()->isPressed());
        EXPECT_EQ(emitted.invoked.size(), 0);
        ASSERT_EQ(emitted.clicked.size(), 1);
        EXPECT_EQ(emitted.clicked.at(0).at(0), QVariant(QStringLiteral("the context")));
    }
    // Other keys do nothing.
    Emitted emitted(item());
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_Tab, Qt::Key_Escape, Qt::Key_Down}) {
        // Tab moves the focus on to the next item, so it is put back before each key. Otherwise
        // the later keys would not reach this item and the check would prove nothing.
        item()->forceActiveFocus();
        QTest::keyClick(&m_window, key);
        EXPECT_FALSE(item()->isPressed());
    }
    EXPECT_EQ(emitted.clicked.size(), 0);
    EXPECT_EQ(emitted.invoked.size(), 0);
}

// Repeats must neither click nor end the press. An item that took every release would click four
// times here: three repeats and the real one.
TEST_F(RepeaterItemTest, AHeldKeyClicksOnceOnItsLastRelease)
{
    item()->forceActiveFocus();
    Emitted emitted(item());
    // Built by hand because QTest's key functions have no argument for the auto-repeat flag, which
    // is the last one passed in the loop below.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(&m_window, &press);
    // The system repeats a held key as release and press pairs.
    for (int repeat = 0; repeat < 3; ++repeat) {
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QCoreApplication::sendEvent(&m_window, &up);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QCoreApplication::sendEvent(&m_window, &down);
        EXPECT_TRUE(item()->isPressed());
    }
    EXPECT_EQ(emitted.clicked.size(), 0);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(&m_window, &release);
    EXPECT_EQ(emitted.clicked.size(), 1);
    EXPECT_FALSE(item()->isPressed());
}

TEST_F(RepeaterItemTest, AKeyPressedElsewhereGivesNoClickWhenReleasedOnTheItem)
{
    QQuickItem *field = findItem(m_root.get(), QStringLiteral("field"));
    ASSERT_NE(field, nullptr);
    // Focus decides who gets a key event, so the press goes to the field and the release, after
    // the switch, to the item, which must know it took no press.
    field->forceActiveFocus();
    Emitted emitted(item());
    // Enter in another field moves the focus to the item while the key is down.
    QTest::keyPress(&m_window, Qt::Key_Return);
    item()->forceActiveFocus();
    QTest::keyRelease(&m_window, Qt::Key_Return);
    EXPECT_EQ(emitted.clicked.size(), 0);
    EXPECT_FALSE(item()->isPressed());
}

// The focus is back before the release, so the release does reach the item. What prevents the
// click is that the press was dropped when the focus left.
TEST_F(RepeaterItemTest, LosingTheFocusEndsAKeyPress)
{
    item()->forceActiveFocus();
    Emitted emitted(item());
    QTest::keyPress(&m_window, Qt::Key_Space);
    ASSERT_TRUE(item()->isPressed());
    findItem(m_root.get(), QStringLiteral("field"))->forceActiveFocus();
    EXPECT_FALSE(item()->isPressed());
    item()->forceActiveFocus();
    QTest::keyRelease(&m_window, Qt::Key_Space);
    EXPECT_EQ(emitted.clicked.size(), 0);
}

// Separates active focus, which decides where keys go, from visual focus, which the item shows. A
// mouse press gives the first alone, Tab and Backtab give both, and moving the focus to the field
// takes both away.
TEST_F(RepeaterItemTest, TheItemsTakeTheFocusFromTheKeyboardAndFromALeftPressButShowOnlyTheFirst)
{
    QQuickItem *field = findItem(m_root.get(), QStringLiteral("field"));
    field->forceActiveFocus();
    click(Qt::LeftButton, Qt::NoModifier, 0ms);
    EXPECT_TRUE(item()->hasActiveFocus());
    EXPECT_FALSE(item()->hasVisualFocus());

    // Tab goes through the items one after the other.
    QTest::keyClick(&m_window, Qt::Key_Tab);
    EXPECT_TRUE(item("second")->hasActiveFocus());
    EXPECT_TRUE(item("second")->hasVisualFocus());
    EXPECT_FALSE(item()->hasVisualFocus());
    QTest::keyClick(&m_window, Qt::Key_Backtab);
    EXPECT_TRUE(item()->hasVisualFocus());
    field->forceActiveFocus();
    EXPECT_FALSE(item()->hasVisualFocus());
    EXPECT_FALSE(item("second")->hasVisualFocus());
}

// The limit is inclusive and applies to the farthest point reached, not to where the pointer ends.
// With a drag distance of 10, a move of 10 still clicks, 11 does not, and going 11 up and back to
// the start does not either.
TEST_F(RepeaterItemTest, APointerThatMovedFartherThanTheDragDistanceGivesNoClick)
{
    const int threshold = QGuiApplication::styleHints()->startDragDistance();
    // The item is 60 high, so its centre lies 30 from the top and bottom. A threshold of at most
    // 24 makes the farthest move 25, still inside, so a missing click is due to the distance and
    // not to leaving the item.
    ASSERT_LT(threshold, 25) << "the item is too small for this test";
    struct Case
    {
        const char *name;
        QPoint moved;
        bool counts;
    };
    const Case cases[] = {
        {"still", {0, 0}, true},
        {"to the threshold across", {threshold, 0}, true},
        {"to the threshold down", {0, -threshold}, true},
        {"past it across", {threshold + 1, 0}, false},
        {"past it down", {0, threshold + 1}, false},
        {"past it up and back", {0, 0}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Emitted emitted(item());
        const QPoint start = centre(item());
        QTest::mousePress(&m_window, Qt::LeftButton, Qt::NoModifier, start);
        // The case ends where it began, like "still", so the trip away has to be added here.
        // QByteArray compares the text, where two plain char pointers would compare addresses.
        if (QByteArray(c.name) == "past it up and back")
            QTest::mouseMove(&m_window, start + QPoint(0, -(threshold + 1)));
        QTest::mouseMove(&m_window, start + c.moved);
        QTest::mouseRelease(&m_window, Qt::LeftButton, Qt::NoModifier, start + c.moved);
        EXPECT_EQ(emitted.clicked.size(), c.counts ? 1 : 0);
        EXPECT_EQ(emitted.invoked.size(), c.counts ? 1 : 0);
        EXPECT_FALSE(item()->isPressed());
    }
    // A release far off without a move event in between counts as the drag it was.
    Emitted emitted(item());
    QTest::mousePress(&m_window, Qt::LeftButton, Qt::NoModifier, centre(item()));
    QTest::mouseRelease(&m_window, Qt::LeftButton, Qt::NoModifier, centre(item()) + QPoint(threshold + 1, 0));
    EXPECT_EQ(emitted.clicked.size(), 0);
}

TEST_F(RepeaterItemTest, AReleaseOnAnItemThatDidNotTakeThePressIsNoClick)
{
    RepeaterItem *second = item("second");
    Emitted first(item());
    Emitted other(second);
    // Pressed on empty ground; the item then appears under the held button.
    second->setVisible(false);
    // A hidden item gets no pointer events, so it never sees this press.
    QTest::mousePress(&m_window, Qt::LeftButton, Qt::NoModifier, centre(second));
    second->setVisible(true);
    QTest::mouseRelease(&m_window, Qt::LeftButton, Qt::NoModifier, centre(second));
    // Pressed on one item, released on the other.
    QTest::mousePress(&m_window, Qt::LeftButton, Qt::NoModifier, centre(item()));
    QTest::mouseRelease(&m_window, Qt::LeftButton, Qt::NoModifier, centre(second));
    // Pressed on an item that goes away; the other one takes its place.
    QTest::mousePress(&m_window, Qt::LeftButton, Qt::NoModifier, centre(item()));
    item()->setVisible(false);
    // The items share y, width and height, so moving x from 200 to 20 puts this one's centre at
    // (80, 50), exactly where the press was.
    second->setX(item()->x());
    QTest::mouseRelease(&m_window, Qt::LeftButton, Qt::NoModifier, centre(second));
    // Covers all three scenes at once: sizes cannot be negative, so a sum of 0 means neither
    // signal came.
    EXPECT_EQ(first.clicked.size() + first.invoked.size(), 0);
    EXPECT_EQ(other.clicked.size() + other.invoked.size(), 0);
    EXPECT_FALSE(item()->isPressed());
    EXPECT_FALSE(second->isPressed());
}

// An item in a list that scrolls: the list takes the press over once the pointer drags.
TEST(RepeaterItemInAListTest, AListThatTakesThePressForADragEndsItWithoutAClick)
{
    QmlWarnings warnings;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Tavrel.Ui
Flickable {
    width: 200; height: 200
    contentWidth: 200; contentHeight: 1000
    RepeaterItem { objectName: "item"; width: 200; height: 100; y: 50 }
}
)",
                      QUrl(QStringLiteral("qrc:/tests/RepeaterItemList.qml")));
    std::unique_ptr<QQuickItem> list(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_NE(list, nullptr) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(200, 200);
    list->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *item = qobject_cast<RepeaterItem *>(findItem(list.get(), QStringLiteral("item")));
    ASSERT_NE(item, nullptr);
    Emitted emitted(item);

    // The row spans y 50 to 150, so this point hits it. Six moves of 8 take the pointer up by 48,
    // to 72, which is far enough for the list to start a drag yet still inside the strip the row
    // covered at the press.
    QPoint at(100, 120);
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(item->isPressed());
    for (int step = 0; step < 6; ++step) {
        at.ry() -= 8;
        QTest::mouseMove(&window, at);
    }
    // The button is still down, so it is losing the press to the list that ended the pressed look.
    EXPECT_FALSE(item->isPressed());
    // Back where it started: the list had it, so still no click.
    QTest::mouseMove(&window, QPoint(100, 120));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 120));
    EXPECT_EQ(emitted.clicked.size(), 0);
    EXPECT_EQ(emitted.invoked.size(), 0);
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
