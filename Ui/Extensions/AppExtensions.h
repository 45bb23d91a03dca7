#pragma once

#include "Shared/Models/Enums.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Extensions {

// The settings' enumerations in the toolkit's terms: the theme variant the views paint in and where a flyout
// opens. QML reaches the mappings through the singleton `AppExtensions`.
class AppExtensions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class ToolkitTheme {
        Default, // follow the desktop
        Dark,
        Light,
    };
    Q_ENUM(ToolkitTheme)

    // Where a flyout opens next to its target.
    enum class FlyoutPlacement {
        RightEdgeAlignedBottom, // right of the target, bottom edges aligned (it extends upward)
        Right,                  // right of the target, centred vertically
        RightEdgeAlignedTop,    // right of the target, top edges aligned (it extends downward)
        AtPointer,              // its top left corner at the pointer
    };
    Q_ENUM(FlyoutPlacement)

    explicit AppExtensions(QObject *parent = nullptr);

    // A value outside the enumeration raises NotImplementedError.
    [[nodiscard]] static ToolkitTheme toToolkitTheme(Shared::Models::AppTheme theme);
    [[nodiscard]] static FlyoutPlacement toFlyoutPlacement(Shared::Models::TagsPopupLocation location);

    // The top left corner of a popup of `size` placed by `placement` at `target` (both in the same
    // coordinates), or at `pointer` for AtPointer.
    [[nodiscard]] static QPointF popupPosition(FlyoutPlacement placement, const QRectF &target, const QSizeF &size,
                                               const QPointF &pointer);

    // For QML, which hands the settings over as numbers.
    Q_INVOKABLE Tavrel::Ui::Extensions::AppExtensions::ToolkitTheme toolkitTheme(int theme) const;
    Q_INVOKABLE Tavrel::Ui::Extensions::AppExtensions::FlyoutPlacement flyoutPlacement(int location) const;
    Q_INVOKABLE QPointF placePopup(int placement, const QRectF &target, const QSizeF &size,
                                   const QPointF &pointer) const;
};

} // namespace Tavrel::Ui::Extensions
