/*
 * Checks how a ModernInput row answers mouse and keys, depending on whether it is a button, is
 * enabled and may run its command. The fixture loads a scene with one row into the harness's
 * window and activates that window, since the focus and the keys depend on it. The tests then
 * switch the row's state through its C++ setters and send real press and release events to the
 * window. They read isPressed() between the two and count the row's signals afterwards.
 */
#include "Ui/Views/Controls/ModernInput.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {
namespace {

using Ui::Views::Controls::ModernInput;

// One settings row with a switch as its input and a field to take the focus, in a window of their own.
class ModernInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_harness.start());
        QQmlComponent component(m_harness.engine());
        component.setData(R"(
import QtQuick
import QtQuick.Controls
import Tavrel.Ui
Item {
    width: 600; height: 300
    ModernInput {
        objectName: "row"
        x: 20; y: 20; width: 500
        title: "Title"
        description: "Description"
        glyph: 0xE713
        commandParameter: "the parameter"
        LeftContentToggleSwitch { objectName: "input" }
    }
    TextField { objectName: "field"; x: 20; y: 200; width: 100 }
}
)",
                          QUrl(QStringLiteral("qrc:/tests/ModernInputScene.qml")));
        // create() hands over ownership, and m_root keeps the scene; setting the parent item below
        // adds only the visual parent.
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_NE(m_root, nullptr) << component.errorString().toStdString();
        // Over whatever page the window shows.
        m_root->setParentItem(m_harness.window()->contentItem());
        m_root->setZ(1000);
        m_harness.window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_harness.window()));
    }

    void TearDown() override
    {
        // Destroying the scene before the check lets warnings from its destruction count too.
        m_root.reset();
        EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
    }

    // Finds the row by its object name and gives null if that is missing or of another type.
    [[nodiscard]] ModernInput *row() const
    {
        return qobject_cast<ModernInput *>(findItem(m_root.get(), QStringLiteral("row")));
    }

    // A point of the row's texts, away from its input.
    [[nodiscard]] QPoint onTheTexts() const
    {
        // Two pixels in from the title's left edge, at half its height, which stays on the title
        // however short the text is.
        QQuickItem *title = findItem(row(), QStringLiteral("TitleBlock"));
        return title->mapToScene(QPointF(2, title->height() / 2)).toPoint();
    }

    QmlWarnings m_warnings;
    MainWindowHarness m_harness;
    std::unique_ptr<QQuickItem> m_root;
};

// Counts the row's signals from its construction on, so make it after the row is set up and right
// before the gesture.
struct Emitted
{
    explicit Emitted(ModernInput *row)
        : command(row, &ModernInput::commandInvoked)
        , clicked(row, &ModernInput::clicked)
    {
    }

    QSignalSpy command;
    QSignalSpy clicked;
};

enum class Gesture { LeftClick, RightClick, Space, Enter };

// The three flags and the gesture describe the situation, the last three fields what is expected
// of it.
struct InputCase
{
    const char *name;
    bool isButton;
    bool enabled;
    bool commandEnabled;
    Gesture gesture;
    // Whether the press shows the pressed look, the release clicks and runs the command.
    bool pressedLook;
    bool clicks;
    bool runsCommand;
};

TEST_F(ModernInputTest, AButtonRowAnswersTheLeftButtonEnterAndSpaceAndOtherRowsNothing)
{
    // A click and a command are separate results: Space and Enter click the row without running
    // its command, and a left click still clicks when the command is disabled. A row that is no
    // button, or is disabled, gives neither, even with its command enabled.
    const InputCase cases[] = {
        {"a left click", true, true, true, Gesture::LeftClick, true, true, true},
        {"a left click on a row whose command cannot run", true, true, false, Gesture::LeftClick, true, true, false},
        {"Space", true, true, true, Gesture::Space, true, true, false},
        {"Enter", true, true, true, Gesture::Enter, true, true, false},
        {"a right click", true, true, true, Gesture::RightClick, false, false, false},
        {"a left click on a row that is no button", false, true, true, Gesture::LeftClick, false, false, false},
        {"Space on a row that is no button", false, true, true, Gesture::Space, false, false, false},
        {"a left click on a disabled button row", true, false, true, Gesture::LeftClick, false, false, false},
    };
    for (const InputCase &c : cases) {
        SCOPED_TRACE(c.name);
        ModernInput *input = row();
        input->setIsButton(c.isButton);
        input->setEnabled(c.enabled);
        input->setCommandEnabled(c.commandEnabled);
        // Keys go to the item with the focus, so the row takes it before the signals are counted.
        input->forceActiveFocus();
        Emitted emitted(input);
        bool pressedBetween = false;
        switch (c.gesture) {
        case Gesture::LeftClick:
        // Press and release are sent apart, because the pressed look exists only between them and
        // a combined click would leave no moment to read it.
        case Gesture::RightClick: {
            const Qt::MouseButton button = c.gesture == Gesture::LeftClick ? Qt::LeftButton : Qt::RightButton;
            QTest::mousePress(m_harness.window(), button, Qt::NoModifier, onTheTexts());
            pressedBetween = input->isPressed();
            QTest::mouseRelease(m_harness.window(), button, Qt::NoModifier, onTheTexts());
            break;
        }
        case Gesture::Space:
        case Gesture::Enter: {
            const Qt::Key key = c.gesture == Gesture::Space ? Qt::Key_Space : Qt::Key_Return;
            QTest::keyPress(m_harness.window(), key);
            pressedBetween = input->isPressed();
            QTest::keyRelease(m_harness.window(), key);
            break;
        }
        }
        EXPECT_EQ(pressedBetween, c.pressedLook);
        EXPECT_FALSE(input->isPressed());
        EXPECT_EQ(emitted.clicked.size(), c.clicks ? 1 : 0);
        // Asserted, not just expected, because the argument is then read from the first emission,
        // which has to exist.
        ASSERT_EQ(emitted.command.size(), c.runsCommand ? 1 : 0);
        if (c.runsCommand) {
            EXPECT_EQ(emitted.command.at(0).at(0), QVariant(QStringLiteral("the parameter")));
        }
    }
}

// A key press on the row is followed by its release on another item. The pressed look must end
// with the loss of focus, as the row will not see the release.
TEST_F(ModernInputTest, LosingTheFocusEndsThePressedLook)
{
    ModernInput *input = row();
    input->setIsButton(true);
    input->forceActiveFocus();
    QTest::keyPress(m_harness.window(), Qt::Key_Space);
    ASSERT_TRUE(input->isPressed());
    findItem(m_root.get(), QStringLiteral("field"))->forceActiveFocus();
    EXPECT_FALSE(input->isPressed());
    // Counting starts after the focus has moved, so it covers what the release alone causes.
    Emitted emitted(input);
    QTest::keyRelease(m_harness.window(), Qt::Key_Space);
    EXPECT_EQ(emitted.clicked.size(), 0) << "the key went up on the field";
}

// Two effects with different timing: activeFocusOnTab follows setIsButton() at once in both
// directions, whereas buttonLook keeps its old value until applyTemplate() runs.
TEST_F(ModernInputTest, BeingAButtonMakesTheRowATabStopAndItsLookFollowsWhenItIsMade)
{
    ModernInput *input = row();
    EXPECT_FALSE(input->activeFocusOnTab());
    EXPECT_FALSE(input->buttonLook());
    input->setIsButton(true);
    EXPECT_TRUE(input->activeFocusOnTab());
    EXPECT_FALSE(input->buttonLook()) << "the look changes when it is applied";
    input->applyTemplate();
    EXPECT_TRUE(input->buttonLook());
    input->setIsButton(false);
    EXPECT_FALSE(input->activeFocusOnTab());

    // The defaults: empty texts, the input to the right.
    ModernInput plain;
    EXPECT_EQ(plain.title(), QString());
    EXPECT_EQ(plain.description(), QString());
    // The property holds a plain int, hence the cast of the alignment flag.
    EXPECT_EQ(plain.inputHorizontalAlignment(), int(Qt::AlignRight));
    EXPECT_FALSE(plain.isButton());
}

} // namespace
} // namespace Tavrel::Testing
