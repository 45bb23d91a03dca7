/*
 * Checks how plain values become the ones the interface works with: a theme, a popup location with
 * its place on screen, and an enumeration member found by name. Unknown input is met in different
 * ways: a theme or a name throws, while a location falls back to the pointer. The last test
 * reaches the mappings through the QML engine, where values arrive as integers and the exception
 * as a script error.
 */
#include "Shared/Models/Enums.h"
#include "Ui/Converters/NotImplementedError.h"
#include "Ui/Extensions/AppExtensions.h"
#include "Ui/Extensions/EnumValue.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <memory>

#include <stdexcept>

namespace Tavrel::Testing {
namespace {

using Shared::Models::AppTheme;
using Shared::Models::ArchiveStyle;
using Shared::Models::TagsPopupLocation;
using Ui::Extensions::AppExtensions;
using Ui::Extensions::EnumValue;

TEST(AppExtensionsTest, ThemesMapOntoTheToolkitVariants)
{
    EXPECT_EQ(AppExtensions::toToolkitTheme(AppTheme::System), AppExtensions::ToolkitTheme::Default);
    EXPECT_EQ(AppExtensions::toToolkitTheme(AppTheme::Dark), AppExtensions::ToolkitTheme::Dark);
    EXPECT_EQ(AppExtensions::toToolkitTheme(AppTheme::Light), AppExtensions::ToolkitTheme::Light);
    // A stored integer outside the enumeration.
    EXPECT_THROW((void)AppExtensions::toToolkitTheme(static_cast<AppTheme>(3)), Ui::Converters::NotImplementedError);
    // Both sides of the range are tried. The cast to void marks the result as dropped on purpose.
    EXPECT_THROW((void)AppExtensions::toToolkitTheme(static_cast<AppTheme>(-1)), Ui::Converters::NotImplementedError);
}

TEST(AppExtensionsTest, TagsPopupLocationsPlaceTheFlyoutRightOfItsTarget)
{
    const QRectF target(100, 200, 50, 40); // right edge 150, bottom 240, centre 220
    const QSizeF popup(300, 100);
    const QPointF pointer(7, 9);
    const struct
    {
        // A plain integer, so that a row can hold a value such as -1 that no member has.
        int location;
        AppExtensions::FlyoutPlacement placement;
        // Worked from the target and the popup's height of 100: x is the right edge, 150.
        // Bottom-aligned gives y = 240 - 100 = 140, centred 220 - 50 = 170, top-aligned 200.
        QPointF topLeft;
    } cases[] = {
        // Top: bottom edges line up, the flyout extends upward.
        {0, AppExtensions::FlyoutPlacement::RightEdgeAlignedBottom, {150, 140}},
        {1, AppExtensions::FlyoutPlacement::Right, {150, 170}},
        // Bottom: top edges line up, it extends downward.
        {2, AppExtensions::FlyoutPlacement::RightEdgeAlignedTop, {150, 200}},
        {3, AppExtensions::FlyoutPlacement::AtPointer, pointer},
        {-1, AppExtensions::FlyoutPlacement::AtPointer, pointer},
    };
    for (const auto &test : cases) {
        // Adds the location to any failure message, as the rows share the same checks.
        SCOPED_TRACE(test.location);
        const auto placement = AppExtensions::toFlyoutPlacement(static_cast<TagsPopupLocation>(test.location));
        EXPECT_EQ(placement, test.placement);
        const QPointF topLeft = AppExtensions::popupPosition(placement, target, popup, pointer);
        EXPECT_EQ(topLeft, test.topLeft);
    }
    // States the rule behind the first row by itself: 140 + 100 meets the target's bottom at 240.
    const QPointF top = AppExtensions::popupPosition(AppExtensions::FlyoutPlacement::RightEdgeAlignedBottom, target,
                                                     popup, pointer);
    EXPECT_EQ(top.y() + popup.height(), target.bottom());
}

TEST(EnumValueTest, MembersByTheirExactName)
{
    EXPECT_EQ(EnumValue::of<ArchiveStyle>(QStringLiteral("Compact")), ArchiveStyle::Compact);
    EXPECT_EQ(EnumValue::of<AppTheme>(QStringLiteral("System")), AppTheme::System);
    // The match allows no other case, no trailing space, no qualified name, no number as text and
    // no empty name.
    for (const QString &name : {QStringLiteral("compact"), QStringLiteral("COMPACT"), QStringLiteral("Compact "),
                                QStringLiteral("ArchiveStyle::Compact"), QStringLiteral("2"), QString()}) {
        EXPECT_THROW((void)EnumValue::of<ArchiveStyle>(name), std::invalid_argument) << name.toStdString();
    }
}

TEST(AppExtensionsTest, QmlReachesTheMappingsAndMeetsAnUnknownThemeAsAnError)
{
    QmlWarnings warnings;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQml
import Tavrel.Ui
QtObject {
    property int dark: AppExtensions.toolkitTheme(Models.AppTheme.Dark)
    property int placement: AppExtensions.flyoutPlacement(Models.TagsPopupLocation.Top)
    property point where: AppExtensions.placePopup(placement, Qt.rect(0, 0, 10, 10), Qt.size(20, 30), Qt.point(1, 1))
    property string failure: {
        try {
            AppExtensions.toolkitTheme(9);
            return "none";
        } catch (error) {
            return "raised";
        }
    }
}
)",
                      QUrl(QStringLiteral("qrc:/tests/AppExtensionsTest.qml")));
    // Declared after the engine and the component, so the object is destroyed before them.
    std::unique_ptr<QObject> view(component.create());
    ASSERT_NE(view, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(view->property("dark").toInt(), static_cast<int>(AppExtensions::ToolkitTheme::Dark));
    EXPECT_EQ(view->property("placement").toInt(), static_cast<int>(AppExtensions::FlyoutPlacement::RightEdgeAlignedBottom));
    // The placement is bottom-aligned: x is the right edge 10 and y is 10 - 30 = -20. The result
    // may be negative, as it is not held inside a window.
    EXPECT_EQ(view->property("where").toPointF(), QPointF(10, -20));
    // "raised" shows that the script could catch the error; "none" would mean that the unknown
    // theme was accepted. A caught error also leaves no QML warning, which the next check relies
    // on.
    EXPECT_EQ(view->property("failure").toString(), QStringLiteral("raised"));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
