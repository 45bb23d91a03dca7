/*
 * Chooses one of two stored variants by asking the virtual isEmpty about the value, so a subclass
 * replaces the test and inherits both the choice and the swap.
 */
#include "Ui/Converters/EmptyObjectToObjectConverter.h"

#include "Ui/Extensions/ConverterTools.h"

namespace Tavrel::Ui::Converters {

using Extensions::ConverterTools;

EmptyObjectToObjectConverter::EmptyObjectToObjectConverter(QObject *parent) : ValueConverter(parent) {}

void EmptyObjectToObjectConverter::setNotEmptyValue(const QVariant &value)
{
    // Variants of different types can compare equal, as 1 and 1.0 do; the type check lets such a
    // replacement through.
    if (m_notEmptyValue == value && m_notEmptyValue.metaType() == value.metaType())
        return;
    m_notEmptyValue = value;
    Q_EMIT notEmptyValueChanged();
}

void EmptyObjectToObjectConverter::setEmptyValue(const QVariant &value)
{
    if (m_emptyValue == value && m_emptyValue.metaType() == value.metaType())
        return;
    m_emptyValue = value;
    Q_EMIT emptyValueChanged();
}

bool EmptyObjectToObjectConverter::isEmpty(const QVariant &value) const
{
    return ConverterTools::isNull(value);
}

QVariant EmptyObjectToObjectConverter::convertValue(const QVariant &value, const QVariant &parameter) const
{
    bool empty = isEmpty(value);
    // An empty value with a parameter read as true turns `empty` false, so m_notEmptyValue is
    // returned.
    if (ConverterTools::tryParseBool(parameter))
        empty = !empty;
    return empty ? m_emptyValue : m_notEmptyValue;
}

} // namespace Tavrel::Ui::Converters
