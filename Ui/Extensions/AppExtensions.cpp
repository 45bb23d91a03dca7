/*
 * Maps two settings enumerations to the toolkit's terms and works out where a popup goes. QML
 * passes plain integers to the instance methods, which cast them and call the static ones that C++
 * can use directly; the result of flyoutPlacement() can go straight into placePopup(). An unknown
 * theme ends in an error, while an unknown location or placement ends at the pointer.
 */
#include "Ui/Extensions/AppExtensions.h"

#include "Ui/Converters/NotImplementedError.h"

#include <QJSEngine>

namespace Tavrel::Ui::Extensions {

using Shared::Models::AppTheme;
using Shared::Models::TagsPopupLocation;

AppExtensions::AppExtensions(QObject *parent) : QObject(parent) {}

AppExtensions::ToolkitTheme AppExtensions::toToolkitTheme(AppTheme theme)
{
    switch (theme) {
    case AppTheme::System:
        return ToolkitTheme::Default;
    case AppTheme::Dark:
        return ToolkitTheme::Dark;
    case AppTheme::Light:
        return ToolkitTheme::Light;
    }
    // Reached only by a number that is no enumerator, since the cast in toolkitTheme() lets such
    // numbers through.
    throw Converters::NotImplementedError(QStringLiteral("no theme variant for the theme %1").arg(static_cast<int>(theme)));
}

AppExtensions::FlyoutPlacement AppExtensions::toFlyoutPlacement(TagsPopupLocation location)
{
    switch (location) {
    case TagsPopupLocation::Top:
        return FlyoutPlacement::RightEdgeAlignedBottom;
    case TagsPopupLocation::Middle:
        return FlyoutPlacement::Right;
    case TagsPopupLocation::Bottom:
        return FlyoutPlacement::RightEdgeAlignedTop;
    }
    // An unknown location opens at the pointer instead of raising an error.
    return FlyoutPlacement::AtPointer;
}

QPointF AppExtensions::popupPosition(FlyoutPlacement placement, const QRectF &target, const QSizeF &size,
                                     const QPointF &pointer)
{
    switch (placement) {
    case FlyoutPlacement::RightEdgeAlignedBottom:
        // With the target's bottom at 80 and a popup 50 high, y is 30, so both bottom edges meet
        // at 80.
        return {target.right(), target.bottom() - size.height()};
    case FlyoutPlacement::Right:
        // With the target's centre at 50 and a popup 60 high, y is 20 and the popup spans 20 to
        // 80.
        return {target.right(), target.center().y() - size.height() / 2};
    case FlyoutPlacement::RightEdgeAlignedTop:
        return {target.right(), target.top()};
    case FlyoutPlacement::AtPointer:
        break;
    }
    return pointer;
}

AppExtensions::ToolkitTheme AppExtensions::toolkitTheme(int theme) const
{
    try {
        return toToolkitTheme(static_cast<AppTheme>(theme));
    } catch (const Converters::NotImplementedError &error) {
        // An exception must not unwind through the QML engine.
        if (QJSEngine *engine = qjsEngine(this))
            engine->throwError(QString::fromUtf8(error.what()));
        else
            throw;
        // The script sees the pending error, not this value; C++ still needs something to return.
        return ToolkitTheme::Default;
    }
}

AppExtensions::FlyoutPlacement AppExtensions::flyoutPlacement(int location) const
{
    return toFlyoutPlacement(static_cast<TagsPopupLocation>(location));
}

QPointF AppExtensions::placePopup(int placement, const QRectF &target, const QSizeF &size, const QPointF &pointer) const
{
    return popupPosition(static_cast<FlyoutPlacement>(placement), target, size, pointer);
}

} // namespace Tavrel::Ui::Extensions
