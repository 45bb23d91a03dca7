/*
 * Starts the program's main window in a harness and checks controls made in its engine: that they
 * belong to the program's style, load without warnings, follow the theme setting and keep their
 * popups inside the window. Each test creates the warning collector first, then the harness, then
 * its controls, and looks at the collected warnings last. A control takes part in the window only
 * once it is given a parent item there. Since colours and popups change over time, the tests wait
 * for the final state instead of reading it at once.
 */
#include "Shared/Models/Enums.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {
namespace {

// A control made in the main window's engine, as a view would declare it.
std::unique_ptr<QQuickItem> makeControl(QQmlEngine *engine, const QByteArray &qml)
{
    // The caller owns the control and has to let go of it before the harness ends, as the engine
    // belongs to the harness; declaring the control after the harness does this.
    QQmlComponent component(engine);
    // QtQuick.Controls is imported without naming a style, so the controls come from the style set
    // for the whole program.
    component.setData("import QtQuick\nimport QtQuick.Controls\nimport Tavrel.Ui\n" + qml, QUrl(QStringLiteral("qrc:/tests/StyleTest.qml")));
    std::unique_ptr<QQuickItem> control(qobject_cast<QQuickItem *>(component.create()));
    // A fatal assertion is not possible in a function that returns a value. The test goes on with
    // null, so callers check the pointer again before use.
    EXPECT_NE(control, nullptr) << component.errorString().toStdString();
    return control;
}

// Goes through properties by name, as the background's type is up to the style. A control without
// a background gives an invalid colour, which equals no real one.
QColor backgroundColour(QQuickItem *control)
{
    auto *background = control->property("background").value<QQuickItem *>();
    return background ? background->property("color").value<QColor>() : QColor();
}

TEST(StyleTest, TheMainWindowLoadsWithTheProgramsStyle)
{
    QmlWarnings warnings;
    MainWindowHarness harness;
    ASSERT_TRUE(harness.start());
    // The window can exist before its first page does, so the page has to be waited for.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return harness.currentPageView() != nullptr; }));
    EXPECT_EQ(QQuickStyle::name(), QStringLiteral("Tavrel.Style"));

    const auto button = makeControl(harness.engine(), "Button { text: \"Go\" }");
    ASSERT_NE(button, nullptr);
    // A Button from another style lacks this property; reading it then gives an invalid value,
    // which turns into false.
    EXPECT_TRUE(button->property("tavrelStyle").toBool()) << "the Button is the style's own";
    auto *background = button->property("background").value<QQuickItem *>();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->objectName(), QStringLiteral("TavrelButtonBackground"));
    EXPECT_EQ(background->property("radius").toInt(), 4);
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

// The controls are shown in states that take different paths through the style, such as disabled,
// highlighted, partly checked and indeterminate, since a binding may fail in one state only.
TEST(StyleTest, EveryStyledControlLoadsWithoutWarnings)
{
    QmlWarnings warnings;
    MainWindowHarness harness;
    ASSERT_TRUE(harness.start());
    // The popups are opened by a function rather than on creation, because at that point the item
    // is not yet in a window.
    const auto page = makeControl(harness.engine(), R"(
Item {
    width: 600; height: 400
    Column {
        Button { text: "Plain" }
        Button { text: "Accent"; highlighted: true }
        Button { text: "Flat"; flat: true; enabled: false }
        ToolButton { text: "Tool" }
        TextField { placeholderText: "Type"; focus: true }
        Label { text: "Label" }
        ProgressBar { value: 0.5 }
        ProgressBar { indeterminate: true }
        BusyIndicator { running: true }
        Switch { text: "Switch"; checked: true }
        CheckBox { text: "Check"; tristate: true; checkState: Qt.PartiallyChecked }
        ComboBox { model: ["One", "Two"] }
        ItemDelegate { text: "Row"; highlighted: true }
        TabBar { TabButton { text: "First" } TabButton { text: "Second" } }
        ScrollBar { orientation: Qt.Vertical; size: 0.5; active: true }
    }
    Menu { id: menu; MenuItem { text: "Item" } MenuSeparator {} MenuItem { text: "Checked"; checkable: true; checked: true } }
    ToolTip { id: tip; text: "Tip" }
    Dialog { id: dialog; title: "Title"; standardButtons: Dialog.Ok | Dialog.Cancel; Label { text: "Content" } }
    function openPopups() { menu.open(); tip.open(); dialog.open(); }
}
)");
    ASSERT_NE(page, nullptr);
    // Has to come before openPopups: a popup finds its window through its parent item and cannot
    // open without one.
    page->setParentItem(harness.window()->contentItem());
    QMetaObject::invokeMethod(page.get(), "openPopups");
    // The condition is never met, so this only lets events run until the time is up, giving the
    // popups time to open and the window time to draw. The result is ignored on purpose.
    MainWindowHarness::waitFor([] { return false; }, 300);
    // HOME has to name a folder that can be written to, or saving the picture ends the test.
    const QString path = QStringLiteral("%1/style.png").arg(qEnvironmentVariable("HOME"));
    ASSERT_TRUE(saveScreenshot(harness.window(), path));
    EXPECT_TRUE(looksDrawn(path));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST(StyleTest, LightAndDarkThemesPaintDifferently)
{
    QmlWarnings warnings;
    MainWindowHarness harness;
    ASSERT_TRUE(harness.start());
    // Through the setting, as the settings page does: the loading page applies the stored theme on arrival.
    auto settings = Shared::Services::Service::resolve<Shared::Services::SettingsService>();
    // Highlighted, so that its background takes the accent colour, which is the one compared
    // below.
    const auto button = makeControl(harness.engine(), "Button { text: \"Go\"; highlighted: true }");
    const auto field = makeControl(harness.engine(), "TextField { }");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(field, nullptr);

    // The button eases into its new colour.
    settings->setTheme(Shared::Models::AppTheme::Light);
    // The exact colour is reached only at the end of the change, so values passed on the way do
    // not count.
    EXPECT_TRUE(MainWindowHarness::waitFor(
        [&] { return backgroundColour(button.get()) == QColor(QStringLiteral("#005fb8")); }));
    // Read while the light theme is still in force, to compare with the dark one below.
    const QColor lightField = backgroundColour(field.get());
    settings->setTheme(Shared::Models::AppTheme::Dark);
    EXPECT_TRUE(MainWindowHarness::waitFor(
        [&] { return backgroundColour(button.get()) == QColor(QStringLiteral("#60cdff")); }));
    // Only a difference is asked for, so the field's exact colours may change without breaking
    // this test.
    EXPECT_NE(backgroundColour(field.get()), lightField);
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

// A menu and a flyout opened at the window's right and bottom edges, each holding an entry longer than their
// least width: both lie inside the window, as wide as that entry.
TEST(StyleTest, MenusAndFlyoutsStayInsideTheWindowAndFitTheirLongestEntry)
{
    QmlWarnings warnings;
    MainWindowHarness harness;
    ASSERT_TRUE(harness.start());
    QQuickWindow *window = harness.window();
    // A known size that leaves room for both popups, so staying inside is a matter of placing
    // them.
    window->resize(640, 480);
    // The aliases make the inner objects readable as properties of the page, since ids cannot be
    // reached from C++.
    const auto page = makeControl(harness.engine(), R"(
Item {
    anchors.fill: parent
    property alias menu: menu
    property alias flyout: flyout
    property alias longest: longest
    property alias line: line
    Menu {
        id: menu
        MenuItem { text: "Open" }
        MenuItem { id: longest; text: "Open in a new tab behind the current one, far away" }
    }
    Popup {
        id: flyout
        Label { id: line; text: "A flyout with a line of text longer than its least width" }
    }
    function openAt(x, y) { menu.popup(x, y); flyout.x = x; flyout.y = y; flyout.open(); }
}
)");
    ASSERT_NE(page, nullptr);
    page->setParentItem(window->contentItem());
    auto *menu = page->property("menu").value<QObject *>();
    auto *flyout = page->property("flyout").value<QObject *>();
    auto *longest = page->property("longest").value<QQuickItem *>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(flyout, nullptr);
    ASSERT_NE(longest, nullptr);
    // In a window of 640 by 480 this is the point 636, 476. Anything wider or taller than 4 would
    // stick out unless it is moved back inside.
    const QPointF corner(window->width() - 4, window->height() - 4);

    // A QML function with untyped parameters takes them as QVariant; with plain numbers here the
    // call would not find it.
    QMetaObject::invokeMethod(page.get(), "openAt", Q_ARG(QVariant, corner.x()), Q_ARG(QVariant, corner.y()));
    // A popup counts as opened only after its opening transition, so its place and size are read
    // when they are settled.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] {
        return menu->property("opened").toBool() && flyout->property("opened").toBool();
    }));
    // Both popups go through the same edge checks, and the class name in the trace tells which one
    // failed.
    for (QObject *popup : {menu, flyout}) {
        SCOPED_TRACE(popup->metaObject()->className());
        // The page fills the window: the popup's place in it is its place in the window.
        const QRectF placed(popup->property("x").toReal(), popup->property("y").toReal(),
                            popup->property("width").toReal(), popup->property("height").toReal());
        EXPECT_GE(placed.left(), 0);
        EXPECT_GE(placed.top(), 0);
        EXPECT_LE(placed.right(), window->width()) << placed.right();
        EXPECT_LE(placed.bottom(), window->height()) << placed.bottom();
    }
    // The longest entry and the flyout's line are drawn whole.
    EXPECT_GE(longest->width(), longest->implicitWidth());
    // An entry with no width of its own would pass the check above without proving anything.
    EXPECT_GT(longest->implicitWidth(), 200);
    auto *line = page->property("line").value<QQuickItem *>();
    ASSERT_NE(line, nullptr);
    EXPECT_GE(line->width(), line->implicitWidth());
    // The available width leaves out the padding, so the line has to fit between the paddings and
    // not merely within the outer edge.
    EXPECT_GE(flyout->property("availableWidth").toReal(), line->implicitWidth());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
