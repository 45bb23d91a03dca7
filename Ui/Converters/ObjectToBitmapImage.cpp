/*
 * Passes a variant on unchanged if it holds a QImage or QPixmap, and answers anything else with a
 * null variant.
 */
#include "Ui/Converters/ObjectToBitmapImage.h"

#include <QImage>
#include <QPixmap>

namespace Tavrel::Ui::Converters {

ObjectToBitmapImage::ObjectToBitmapImage(QObject *parent) : ValueConverter(parent) {}

QVariant ObjectToBitmapImage::convertValue(const QVariant &value, const QVariant &parameter) const
{
    Q_UNUSED(parameter)
    if (value.metaType() == QMetaType::fromType<QImage>() || value.metaType() == QMetaType::fromType<QPixmap>())
        return value;
    // Types are compared, not converted, so a file path or a QIcon ends here.
    return {};
}

} // namespace Tavrel::Ui::Converters
