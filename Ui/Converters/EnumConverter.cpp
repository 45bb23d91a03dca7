/*
 * Compares an enumeration value with the member the parameter names, and turns that name back into
 * a value. The value's own type picks the enumeration first, with enumType as the fallback; the
 * way back relies on enumType alone.
 */
#include "Ui/Converters/EnumConverter.h"

#include "Ui/Extensions/EnumValue.h"

#include <stdexcept>

namespace Tavrel::Ui::Converters {

using Extensions::EnumValue;

EnumConverter::EnumConverter(QObject *parent) : EnumTypedConverter(parent) {}

QVariant EnumConverter::convertValue(const QVariant &value, const QVariant &parameter) const
{
    QMetaEnum enumeration = EnumValue::metaEnumOf(value.metaType());
    if (!enumeration.isValid())
        enumeration = EnumValue::metaEnumOf(enumMetaType());
    if (!enumeration.isValid())
        return {};
    bool isNumber = false;
    const int member = value.toInt(&isNumber);
    // valueToKey gives null for a number that no member has, so an undefined number ends as a null
    // variant rather than as false.
    if (!isNumber || !enumeration.valueToKey(member))
        return {};
    if (parameter.metaType() != QMetaType::fromType<QString>())
        return {};
    return EnumValue::valueOf(enumeration, parameter.toString()) == member;
}

QVariant EnumConverter::convertBackValue(const QVariant &value, const QVariant &parameter) const
{
    // The incoming value plays no part: false yields the named member just as true does.
    Q_UNUSED(value)
    if (parameter.metaType() != QMetaType::fromType<QString>())
        return {};
    const QMetaType type = enumMetaType();
    const QMetaEnum enumeration = EnumValue::metaEnumOf(type);
    if (!enumeration.isValid())
        throw std::invalid_argument("EnumConverter converts back only with the enumType it converts to");
    return EnumValue::make(type, EnumValue::valueOf(enumeration, parameter.toString()));
}

} // namespace Tavrel::Ui::Converters
