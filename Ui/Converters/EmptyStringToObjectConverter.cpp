#include "Ui/Converters/EmptyStringToObjectConverter.h"

#include "Ui/Extensions/ConverterTools.h"

#include <QAssociativeIterable>
#include <QSequentialIterable>

namespace Tavrel::Ui::Converters {

EmptyStringToObjectConverter::EmptyStringToObjectConverter(QObject *parent) : EmptyObjectToObjectConverter(parent) {}

bool EmptyStringToObjectConverter::isEmpty(const QVariant &value) const
{
    if (Extensions::ConverterTools::isNull(value))
        return true;
    if (value.metaType() == QMetaType::fromType<QString>())
        return value.toString().isEmpty();
    // A list, a map or an object has no text of its own but is there all the same: not empty.
    if (value.canConvert<QSequentialIterable>() || value.canConvert<QAssociativeIterable>())
        return false;
    return value.canConvert<QString>() && value.toString().isEmpty();
}

} // namespace Tavrel::Ui::Converters
