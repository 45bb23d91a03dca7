/*
 * Checks two QML inputs from C++ through their properties, named methods and signals, without any
 * mouse or key events. make() compiles a snippet, shows it in the harness window and keeps it in
 * m_item, so the harness has to be started first. Both controls are held to the same contract:
 * they report a user's edit by a signal, and merely being given a value is not an edit. Spies
 * count the signals, and the properties and inner text items show what the control displays.
 */
#include "tests/Ui/Support/QmlHarness.h"

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Tavrel::Testing {
namespace {

// The number box and the colour picker of the settings pages, each made alone in the program's window.
class SettingsInputsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_harness.start()); }

    void TearDown() override
    {
        // Destroyed before the check, so warnings raised while the item is torn down count too.
        m_item.reset();
        EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
    }

    // Each call destroys the item made before it, so pointers from an earlier make(), and to
    // anything inside that item, are dead afterwards.
    QQuickItem *make(const QString &qml)
    {
        QQmlComponent component(m_harness.engine());
        component.setData(QStringLiteral("import QtQuick\nimport Tavrel.Ui\n").toUtf8() + qml.toUtf8(),
                          QUrl(QStringLiteral("qrc:/tests/SettingsInputsScene.qml")));
        m_item.reset(qobject_cast<QQuickItem *>(component.create()));
        // Not an ASSERT, which needs a function returning void. The caller gets null and has to
        // check it.
        EXPECT_NE(m_item, nullptr) << component.errorString().toStdString();
        if (m_item)
            m_item->setParentItem(m_harness.window()->contentItem());
        return m_item.get();
    }

    QmlWarnings m_warnings;
    MainWindowHarness m_harness;
    std::unique_ptr<QQuickItem> m_item;
};

// Results are clamped before they are offered: 10 less 20 would be -10 and comes out as 1. If
// clamping or parsing leaves the value as it was, nothing is emitted, so stepping down at 1 is
// silent.
TEST_F(SettingsInputsTest, TheNumberBoxOffersBoundedWholeNumbersAndNeverWritesItsValue)
{
    // The owner stores what is offered, as a page does with its setting.
    QQuickItem *box = make(QStringLiteral(
        "NumberBox { minimum: 1; smallChange: 20; value: 200; onValueModified: v => value = v }"));
    ASSERT_NE(box, nullptr);
    // The signal is declared in QML and has no C++ member to point to, hence the text form, whose
    // signature must match.
    QSignalSpy offered(box, SIGNAL(valueModified(int)));
    const struct
    {
        const char *name;
        const char *step; // "up", "down" or null for typed text
        // Used only when `step` is null.
        QString typed;
        int before;
        int after;
        bool emitted;
    } cases[] = {
        {"up by the small change", "up", {}, 200, 220, true},
        {"no upper bound", "up", {}, 2000000000, 2000000020, true},
        {"down by the small change", "down", {}, 200, 180, true},
        {"down stops at the minimum", "down", {}, 10, 1, true},
        {"at the minimum nothing is offered", "down", {}, 1, 1, false},
        {"typed below the minimum", nullptr, QStringLiteral("-40"), 200, 1, true},
        {"typed with spaces", nullptr, QStringLiteral(" 350 "), 200, 350, true},
        {"typed text that is no number", nullptr, QStringLiteral("12px"), 200, 200, false},
        {"typed the same", nullptr, QStringLiteral("200"), 200, 200, false},
    };
    QQuickItem *text = findItem(box, QStringLiteral("NumberBoxText"));
    ASSERT_NE(text, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        box->setProperty("value", c.before);
        // Cleared after the starting value is set, so just the step or the typed text is counted.
        offered.clear();
        if (c.step) {
            QMetaObject::invokeMethod(box, std::string(c.step) == "up" ? "stepUp" : "stepDown");
        } else {
            text->setProperty("text", c.typed);
            QMetaObject::invokeMethod(box, "commitText");
        }
        EXPECT_EQ(box->property("value").toInt(), c.after);
        EXPECT_EQ(offered.count(), c.emitted ? 1 : 0);
        // Holds for refused input as well: after "12px" the text is back at "200".
        EXPECT_EQ(text->property("text").toString(), QString::number(c.after)) << "the text shows the value";
    }

    // Left alone by its owner, the box keeps showing the value it was given.
    QQuickItem *alone = make(QStringLiteral("NumberBox { minimum: 1; value: 5 }"));
    // This box has no handler to store the offer, so a changed value here would mean that the box
    // wrote it itself.
    QMetaObject::invokeMethod(alone, "stepUp");
    EXPECT_EQ(alone->property("value").toInt(), 5);
    EXPECT_EQ(findItem(alone, QStringLiteral("NumberBoxText"))->property("text").toString(), QStringLiteral("5"));
}

TEST_F(SettingsInputsTest, TheColourPickerConvertsBetweenHsvAndTheColourAndKeepsTheHueOfAGrey)
{
    QQuickItem *picker = make(QStringLiteral("HsvColorPicker { }"));
    ASSERT_NE(picker, nullptr);
    QSignalSpy spy(picker, SIGNAL(colorEdited(QColor)));

    const struct
    {
        const char *name;
        QColor colour;
        // Each runs from 0 to 1, the hue as a part of the full circle: green at 120 of 360 degrees
        // is 1/3, blue at 240 is 2/3.
        double hue, saturation, brightness, alpha;
    } shown[] = {
        {"red", QColor(255, 0, 0), 0, 1, 1, 1},
        {"a half-transparent green", QColor(0, 255, 0, 128), 1.0 / 3, 1, 1, 128.0 / 255},
        {"dark blue", QColor(0, 0, 128), 2.0 / 3, 1, 128.0 / 255, 1},
    };
    for (const auto &c : shown) {
        SCOPED_TRACE(c.name);
        picker->setProperty("color", c.colour);
        EXPECT_NEAR(picker->property("hue").toDouble(), c.hue, 0.01);
        EXPECT_NEAR(picker->property("saturation").toDouble(), c.saturation, 0.01);
        EXPECT_NEAR(picker->property("brightness").toDouble(), c.brightness, 0.01);
        EXPECT_NEAR(picker->property("alpha").toDouble(), c.alpha, 0.01);
        // Alpha comes first in this form, so the half-transparent green reads "#8000ff00".
        EXPECT_EQ(findItem(picker, QStringLiteral("ColorText"))->property("text").toString(),
                  c.colour.name(QColor::HexArgb).toLower());
    }
    EXPECT_EQ(spy.count(), 0) << "showing a colour is no edit";

    // Dark blue turned black keeps its hue, so raising the value brings blue back.
    picker->setProperty("color", QColor(Qt::black));
    // Black has no hue of its own, so 2/3 can only be what the picker kept from the dark blue
    // shown last.
    EXPECT_NEAR(picker->property("hue").toDouble(), 2.0 / 3, 0.01);
    QMetaObject::invokeMethod(picker, "pick", Q_ARG(double, picker->property("hue").toDouble()), Q_ARG(double, 1.0),
                              Q_ARG(double, 1.0), Q_ARG(double, 1.0));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QColor>().rgba(), qRgba(0, 0, 255, 255));

    // Out of range is held at the edge; typed text is read as "#rrggbb" or "#aarrggbb".
    QMetaObject::invokeMethod(picker, "pick", Q_ARG(double, 0.0), Q_ARG(double, 2.0), Q_ARG(double, -1.0),
                              Q_ARG(double, 1.0));
    // Saturation 2 is held at 1 and brightness -1 at 0, and a brightness of 0 is black whatever
    // the rest.
    EXPECT_EQ(spy.at(1).at(0).value<QColor>().rgba(), qRgba(0, 0, 0, 255));
    bool taken = false;
    QMetaObject::invokeMethod(picker, "pickText", Q_RETURN_ARG(bool, taken), Q_ARG(QString, QStringLiteral("#80123456")));
    EXPECT_TRUE(taken);
    EXPECT_EQ(spy.at(2).at(0).value<QColor>().rgba(), qRgba(0x12, 0x34, 0x56, 0x80));
    QMetaObject::invokeMethod(picker, "pickText", Q_RETURN_ARG(bool, taken), Q_ARG(QString, QStringLiteral("blue-ish")));
    EXPECT_FALSE(taken);
    // Two calls of pick() and one accepted text make three; the refused text added none.
    EXPECT_EQ(spy.count(), 3);
}

} // namespace
} // namespace Tavrel::Testing
