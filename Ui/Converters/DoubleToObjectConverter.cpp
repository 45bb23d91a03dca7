/*
 * Turns a number into one of three configured values by testing it against optional bounds. NaN
 * marks a bound as unset, which shapes both the setters and the range test. Null is answered
 * first, then the number is read, tested, and the outcome inverted if the parameter asks for it.
 */
#include "Ui/Converters/DoubleToObjectConverter.h"

#include "Ui/Extensions/ConverterTools.h"

#include <cmath>

namespace Tavrel::Ui::Converters {

using Extensions::ConverterTools;

namespace {

bool sameValue(const QVariant &a, const QVariant &b)
{
    return a == b && a.metaType() == b.metaType();
}

// NaN is "unset", so two NaNs are the same bound.
bool sameBound(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

DoubleToObjectConverter::DoubleToObjectConverter(QObject *parent) : ValueConverter(parent) {}

void DoubleToObjectConverter::setTrueValue(const QVariant &value)
{
    if (sameValue(m_trueValue, value))
        return;
    m_trueValue = value;
    Q_EMIT trueValueChanged();
}

void DoubleToObjectConverter::setFalseValue(const QVariant &value)
{
    if (sameValue(m_falseValue, value))
        return;
    m_falseValue = value;
    Q_EMIT falseValueChanged();
}

void DoubleToObjectConverter::setNullValue(const QVariant &value)
{
    if (sameValue(m_nullValue, value))
        return;
    m_nullValue = value;
    Q_EMIT nullValueChanged();
}

void DoubleToObjectConverter::setGreaterThan(double bound)
{
    // NaN never equals itself, so a plain == would signal a change each time an unset bound was
    // unset again.
    if (sameBound(m_greaterThan, bound))
        return;
    m_greaterThan = bound;
    Q_EMIT greaterThanChanged();
}

void DoubleToObjectConverter::setLessThan(double bound)
{
    if (sameBound(m_lessThan, bound))
        return;
    m_lessThan = bound;
    Q_EMIT lessThanChanged();
}

QVariant DoubleToObjectConverter::convertValue(const QVariant &value, const QVariant &parameter) const
{
    // Returns before the inversion below, so the parameter has no effect on null.
    if (ConverterTools::isNull(value))
        return m_nullValue;
    bool ok = false;
    double number = ConverterTools::toNumber(value, &ok);
    if (!ok)
        number = 0;

    const bool hasLower = !std::isnan(m_greaterThan);
    const bool hasUpper = !std::isnan(m_lessThan);
    // Comparisons with NaN are false, so a NaN value is never in range.
    bool inRange = false;
    // Both ends are excluded: with bounds 0 and 10, 5 is in range while 0 and 10 are not.
    if (hasLower && hasUpper)
        inRange = number > m_greaterThan && number < m_lessThan;
    else if (hasLower)
        inRange = number > m_greaterThan;
    else if (hasUpper)
        inRange = number < m_lessThan;
    // Inverts the "not in range" cases as well, so with "true" a NaN value, or a converter without
    // bounds, gives `trueValue`.
    if (ConverterTools::tryParseBool(parameter))
        inRange = !inRange;
    return inRange ? m_trueValue : m_falseValue;
}

} // namespace Tavrel::Ui::Converters
