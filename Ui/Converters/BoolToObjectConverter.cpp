/*
 * Picks one of two configured values from a boolean, and goes back by comparing with the true
 * value only.
 */
#include "Ui/Converters/BoolToObjectConverter.h"

#include "Ui/Extensions/ConverterTools.h"

namespace Tavrel::Ui::Converters {

using Extensions::ConverterTools;

BoolToObjectConverter::BoolToObjectConverter(QObject *parent) : ValueConverter(parent) {}

void BoolToObjectConverter::setTrueValue(const QVariant &value)
{
    // QVariant's == converts between number types, so the type is compared too: replacing the
    // integer 1 with the double 1.0 is a change and is signalled.
    if (m_trueValue == value && m_trueValue.metaType() == value.metaType())
        return;
    m_trueValue = value;
    Q_EMIT trueValueChanged();
}

void BoolToObjectConverter::setFalseValue(const QVariant &value)
{
    if (m_falseValue == value && m_falseValue.metaType() == value.metaType())
        return;
    m_falseValue = value;
    Q_EMIT falseValueChanged();
}

QVariant BoolToObjectConverter::convertValue(const QVariant &value, const QVariant &parameter) const
{
    bool flag = value.metaType() == QMetaType::fromType<bool>() && value.toBool();
    if (ConverterTools::tryParseBool(parameter))
        flag = !flag;
    return flag ? m_trueValue : m_falseValue;
}

QVariant BoolToObjectConverter::convertBackValue(const QVariant &value, const QVariant &parameter) const
{
    // The null test keeps a null value from matching a `trueValue` that was never set. The false
    // value plays no part here.
    bool equal = !ConverterTools::isNull(value) && value == m_trueValue;
    if (ConverterTools::tryParseBool(parameter))
        equal = !equal;
    return equal;
}

} // namespace Tavrel::Ui::Converters
