/*
 * Loads one page of settings rows into the program's window and checks how the controls lay out,
 * fold and follow the theme. Most checks are geometric: item() finds a part by its object name,
 * sceneRect() turns it into window-wide coordinates, and distances between rectangles are compared
 * with fixed pixel values. Names that are not in the page, such as the expander's header and body,
 * belong to the controls' own insides. Layout and colour changes may settle later than the call
 * that causes them, so such checks go through waitFor().
 */
#include "Shared/Models/Enums.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Ui/Views/Controls/ModernInput.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {
namespace {

using Ui::Views::Controls::ModernInput;

// A settings page's worth of rows, groups, an expander and the link, accent and toggle buttons, made in the
// program's window as a page would declare them.
constexpr const char *kPage = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrel.Ui
Item {
    width: 900; height: 700
    Column {
        objectName: "page"
        width: 800
        ModernGroup {
            objectName: "firstGroup"
            width: parent.width
            title: "General"
            ModernInput { objectName: "plainRow"; title: "Theme"; glyph: 0xE790; ComboBox { model: ["System", "Dark", "Light"] } }
            ModernInput {
                objectName: "linkRow"
                title: "Profiles"; description: "Add, edit and remove server profiles"
                isButton: true; rightGlyph: 0xE76C
            }
            ModernInput { objectName: "switchRow"; title: "Crash reports"; enabled: false; LeftContentToggleSwitch { objectName: "toggle" } }
            ModernExpander {
                objectName: "expander"
                title: "Thumbnail cache"; description: "Where thumbnails are kept"; glyph: 0xE8B9
                toolTip: "The cache"
                input: Button { objectName: "expanderInput"; text: "Clear" }
                ModernInput { objectName: "innerRow"; title: "Size"; Label { text: "12 MB" } }
                ModernInput { objectName: "hiddenRow"; title: "Hidden"; visible: false }
                ModernInput { objectName: "lastRow"; title: "Folder"; isButton: true; rightGlyph: 0xE76C }
            }
        }
        ModernGroup {
            objectName: "secondGroup"
            width: parent.width
            ModernInput { objectName: "untitledGroupRow"; title: "Alone" }
            ModernInput { objectName: "fixedColumnRow"; title: "Fixed"; rightColumnWidth: 250; Button { text: "Go" } }
            ModernInput { objectName: "wideColumnRow"; title: "Wide"; rightColumnWidth: 600; Button { text: "Go" } }
            ModernInput { objectName: "autoColumnRow"; title: "Auto"; Button { objectName: "autoInput"; text: "Go" } }
            ModernInput { objectName: "groupedRow"; title: "Grouped"; grouped: true; Button { text: "Go" } }
        }
        RowLayout {
            TextBlockButton { objectName: "link"; text: "Licence" }
            AccentButton { objectName: "accent"; text: "Install" }
            TextBlockButton { text: "Disabled"; enabled: false }
        }
    }
}
)";

class SettingsRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_harness.start());
        QQmlComponent component(m_harness.engine());
        component.setData(kPage, QUrl(QStringLiteral("qrc:/tests/SettingsRowsScene.qml")));
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_NE(m_root, nullptr) << component.errorString().toStdString();
        m_root->setParentItem(m_harness.window()->contentItem());
        // Lifts the page over siblings with a lower z in the same window, so that it is what gets
        // the clicks and shows in the screenshots.
        m_root->setZ(100);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_harness.window()));
    }

    void TearDown() override
    {
        m_root.reset();
        EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
    }

    // A missing name is recorded as a failure but still comes back as null, so callers have to
    // cope with null.
    [[nodiscard]] QQuickItem *item(const char *name) const
    {
        QQuickItem *found = findItem(m_root.get(), QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    [[nodiscard]] QRectF sceneRect(const char *name) const
    {
        QQuickItem *of = item(name);
        // For a missing item the empty rectangle lets the comparison fail instead of crashing.
        return of ? of->mapRectToScene(QRectF(0, 0, of->width(), of->height())) : QRectF();
    }

    // The ASSERT leaves only this helper; the test that called it goes on.
    void click(QQuickItem *at)
    {
        ASSERT_NE(at, nullptr);
        const QPoint centre = at->mapToScene(QPointF(at->width() / 2, at->height() / 2)).toPoint();
        QTest::mouseClick(m_harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
    }

    QmlWarnings m_warnings;
    MainWindowHarness m_harness;
    std::unique_ptr<QQuickItem> m_root;
};

// Walks through one full cycle: folded, a click that must not unfold it, unfolded with its rows
// measured, and folded again to the starting height.
TEST_F(SettingsRowsTest, TheExpanderFoldsOutOnAClickOnItsHeaderAndItsRowsTakeTheGroupedLook)
{
    QQuickItem *expander = item("expander");
    QQuickItem *body = item("ExpanderBody");
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isVisible());
    // Taken before the first click, both to tell when the body has added its height and to compare
    // with at the end.
    const qreal folded = expander->height();

    // A click on the header's input is the input's.
    click(item("expanderInput"));
    EXPECT_FALSE(expander->property("expanded").toBool());

    click(item("ExpanderHeader"));
    // The body lays its boxes out when it is next polished.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return body->isVisible() && expander->height() > folded; }));
    EXPECT_TRUE(expander->property("expanded").toBool());
    auto *inner = qobject_cast<ModernInput *>(item("innerRow"));
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->isVisible());
    EXPECT_TRUE(inner->grouped());
    EXPECT_FALSE(qobject_cast<ModernInput *>(item("plainRow"))->grouped()) << "rows outside keep the default look";
    // The rows sit indented under the header's texts; the hidden one takes no room, its box none either.
    EXPECT_DOUBLE_EQ(sceneRect("innerRow").left() - sceneRect("expander").left(), 36 + 16);
    EXPECT_FALSE(item("hiddenRow")->isVisible());
    EXPECT_EQ(item("hiddenRow")->parentItem()->height(), 0);
    // The hidden row is declared between these two. A gap of exactly 18 therefore shows that its
    // box adds nothing.
    EXPECT_DOUBLE_EQ(sceneRect("lastRow").top() - sceneRect("innerRow").bottom(), 9 + 9);
    // The group around the expander grows with it and pushes the next one down.
    EXPECT_TRUE(MainWindowHarness::waitFor(
        [&] { return sceneRect("secondGroup").top() - sceneRect("expander").bottom() == 32; }));

    click(item("ExpanderHeader"));
    // Only the body's disappearance is waited for; by then the height must already be back,
    // without a remainder.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !body->isVisible(); }));
    EXPECT_DOUBLE_EQ(expander->height(), folded);
}

// Relies on the expander being folded, as the page declares it, and on nothing having been
// clicked.
TEST_F(SettingsRowsTest, GroupsStackTheirRowsAndStandApart)
{
    EXPECT_DOUBLE_EQ(sceneRect("linkRow").top() - sceneRect("plainRow").bottom(), 3);
    EXPECT_DOUBLE_EQ(sceneRect("plainRow").width(), 800);
    // The second group starts right where the first one ends, so the space seen between them is
    // part of the first group's own height.
    EXPECT_DOUBLE_EQ(sceneRect("secondGroup").top() - sceneRect("firstGroup").top(),
                     item("firstGroup")->height());
    // Rearranged, this is the group's height less the distance from its top to the end of its last
    // row: the 32 left empty below the rows.
    EXPECT_DOUBLE_EQ(item("firstGroup")->height() - sceneRect("expander").bottom() + sceneRect("firstGroup").top(),
                     32);
    // A group without a title shows no title line.
    EXPECT_DOUBLE_EQ(sceneRect("untitledGroupRow").top(), sceneRect("secondGroup").top());

    // A button row shows its right glyph, other rows none; a description only where there is one.
    const auto shown = [&](const char *row, const char *part) {
        // A part that was never created and one that is merely invisible both count as not shown,
        // so the checks do not depend on how a row leaves it out.
        QQuickItem *found = findItem(item(row), QString::fromLatin1(part));
        return found && found->isVisible();
    };
    EXPECT_TRUE(shown("linkRow", "RightFontIcon"));
    EXPECT_FALSE(shown("plainRow", "RightFontIcon"));
    EXPECT_TRUE(shown("linkRow", "DescriptionBlock"));
    EXPECT_FALSE(shown("plainRow", "DescriptionBlock"));
    EXPECT_TRUE(shown("plainRow", "LeftFontIcon"));
    EXPECT_FALSE(shown("linkRow", "RowIcon")) << "no glyph and no icon: no gap for them";
}

struct ColumnCase
{
    const char *row;
    // The expected width of the row's input slot, in pixels.
    qreal inputColumn;
};

// Four ways to get a width: a requested 250 is kept, a requested 600 is cut to 400, a row that
// asks for nothing takes what its input needs, and a grouped row splits evenly, (800 - 16) / 2 =
// 392.
TEST_F(SettingsRowsTest, TheInputColumnTakesTheWidthTheRowAsksForUpTo400)
{
    // Measured instead of written down, because a button's natural width depends on its style and
    // font.
    const qreal autoWidth = item("autoInput")->implicitWidth();
    // Grouped: the texts and the input share what the icon column leaves (800 less the input's margin of 16).
    const ColumnCase cases[] = {
        {"fixedColumnRow", 250},
        {"wideColumnRow", 400},
        {"autoColumnRow", autoWidth},
        {"groupedRow", (800 - 16) / 2.0},
    };
    for (const ColumnCase &c : cases) {
        SCOPED_TRACE(c.row);
        QQuickItem *slot = findItem(item(c.row), QStringLiteral("InputSlot"));
        ASSERT_NE(slot, nullptr);
        // Waits for the layout to settle and allows half a pixel for rounding.
        EXPECT_TRUE(MainWindowHarness::waitFor([&] { return qAbs(slot->width() - c.inputColumn) < 0.5; }))
            << slot->width();
    }
    // The even split is checked on its own here: both halves have to match each other and not just
    // the computed number.
    EXPECT_DOUBLE_EQ(findItem(item("groupedRow"), QStringLiteral("RowTexts"))->width(),
                     findItem(item("groupedRow"), QStringLiteral("InputSlot"))->width());
}

// The switch sits in a disabled row, so its state is changed through the property; a click would
// not reach it.
TEST_F(SettingsRowsTest, TheToggleSwitchShowsItsStateTextLeftOfTheSwitch)
{
    QQuickItem *toggle = item("toggle");
    auto *indicator = toggle->property("indicator").value<QQuickItem *>();
    QQuickItem *state = item("SwitchStateText");
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(state->property("text").toString(), QStringLiteral("Off"));
    const QRectF text = state->mapRectToScene(QRectF(0, 0, state->width(), state->height()));
    const QRectF pill = indicator->mapRectToScene(QRectF(0, 0, indicator->width(), indicator->height()));
    // Both rectangles are in scene coordinates, so the gap of 12 holds however deeply the two are
    // nested.
    EXPECT_DOUBLE_EQ(pill.left() - text.right(), 12);
    EXPECT_DOUBLE_EQ(pill.width(), 40);
    // Anchors centre on whole pixels.
    EXPECT_NEAR(pill.center().y(), text.center().y(), 0.5);
    toggle->setProperty("checked", true);
    EXPECT_EQ(state->property("text").toString(), QStringLiteral("On"));
    // `pill` was measured while the text read "Off". The same left edge with "On" shows that a
    // text of another width does not push the switch; only the left edge is used, so the
    // rectangle's size does not matter.
    EXPECT_DOUBLE_EQ(indicator->mapRectToScene(QRectF(0, 0, 40, 20)).left(), pill.left()) << "the pill stays put";
}

// Switches the theme through the shared settings service, as opposed to touching the controls, and
// lets TearDown() catch any warning the change causes. The expander is unfolded first so that its
// inner rows are drawn in both themes.
TEST_F(SettingsRowsTest, TheControlsFollowTheThemeWithoutWarnings)
{
    auto settings = Shared::Services::Service::resolve<Shared::Services::SettingsService>();
    click(item("ExpanderHeader"));
    ASSERT_TRUE(MainWindowHarness::waitFor(
        [&] { return sceneRect("secondGroup").top() - sceneRect("expander").bottom() == 32; }));
    // The screenshots are written under HOME, which therefore has to be writable.
    const QString path = QStringLiteral("%1/settings-rows").arg(qEnvironmentVariable("HOME"));
    settings->setTheme(Shared::Models::AppTheme::Light);
    ASSERT_TRUE(saveScreenshot(m_harness.window(), path + QStringLiteral("-light.png")));
    EXPECT_TRUE(looksDrawn(path + QStringLiteral("-light.png")));
    // Read before the switch to dark. If the light colour already equalled the dark one, the wait
    // below would succeed without any change, and the inequality check rules that out.
    const QColor lightRow = findItem(item("plainRow"), QStringLiteral("Root"))->property("color").value<QColor>();
    settings->setTheme(Shared::Models::AppTheme::Dark);
    // The expander-header colour of the dark theme, once the row has eased into it.
    EXPECT_NE(lightRow, QColor(QStringLiteral("#2b2b2b")));
    EXPECT_TRUE(MainWindowHarness::waitFor([&] {
        return findItem(item("plainRow"), QStringLiteral("Root"))->property("color").value<QColor>()
               == QColor(QStringLiteral("#2b2b2b"));
    }));
    // Taken after the wait, so the picture shows the row in its final dark colour and not halfway
    // through the easing.
    ASSERT_TRUE(saveScreenshot(m_harness.window(), path + QStringLiteral("-dark.png")));
    EXPECT_TRUE(looksDrawn(path + QStringLiteral("-dark.png")));
}

} // namespace
} // namespace Tavrel::Testing
