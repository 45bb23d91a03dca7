/*
 * Reads loosely typed converter input as a flag, a null check or a number; the other two methods
 * rely on isNull() to sort out empty input before they turn a value into text.
 */
#include "Ui/Extensions/ConverterTools.h"

#include <QJSValue>
#include <QLocale>
#include <QMetaType>

namespace Tavrel::Ui::Extensions {

bool ConverterTools::tryParseBool(const QVariant &parameter)
{
    if (isNull(parameter))
        return false;
    return parameter.toString().trimmed().compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0;
}

bool ConverterTools::isNull(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    // A script null arrives wrapped in a valid variant, so the check above misses it; undefined
    // counts as null too.
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        const auto script = value.value<QJSValue>();
        return script.isNull() || script.isUndefined();
    }
    return false;
}

double ConverterTools::toNumber(const QVariant &value, bool *ok)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        // Numbers are taken as they are: their text would be read back in another locale's format.
        *ok = true;
        return value.toDouble();
    default:
        break;
    }
    if (isNull(value)) {
        *ok = false;
        return 0;
    }
    // In a German locale "1.234" gives 1234, as the point separates groups there.
    return QLocale().toDouble(value.toString().trimmed(), ok);
}

} // namespace Tavrel::Ui::Extensions
