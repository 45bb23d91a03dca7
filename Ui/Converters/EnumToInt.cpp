/*
 * Turns an enumeration value into an int and, given a valid enumType, an int back into a value of
 * that enumeration.
 */
#include "Ui/Converters/EnumToInt.h"

#include "Ui/Extensions/EnumValue.h"

#include <stdexcept>

namespace Tavrel::Ui::Converters {

using Extensions::EnumValue;

EnumToInt::EnumToInt(QObject *parent) : EnumTypedConverter(parent) {}

QVariant EnumToInt::convertValue(const QVariant &value, const QVariant &parameter) const
{
    Q_UNUSED(parameter)
    bool ok = false;
    // toInt reads numeric text as well, so "3" passes as 3, while "abc" clears ok and raises.
    const int number = value.toInt(&ok);
    if (!ok)
        throw std::invalid_argument("EnumToInt converts enumeration values only");
    return number;
}

QVariant EnumToInt::convertBackValue(const QVariant &value, const QVariant &parameter) const
{
    Q_UNUSED(parameter)
    const QMetaType type = enumMetaType();
    // The type is checked before the value, so a missing enumType raises even when the number is
    // good.
    if (!EnumValue::metaEnumOf(type).isValid())
        throw std::invalid_argument("EnumToInt converts back only with the enumType it converts to");
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok)
        throw std::invalid_argument("EnumToInt converts back integers only");
    return EnumValue::make(type, number);
}

} // namespace Tavrel::Ui::Converters
