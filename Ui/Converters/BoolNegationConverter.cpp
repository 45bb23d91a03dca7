/*
 * Sends both directions through one helper, as negation undoes itself for booleans.
 */
#include "Ui/Converters/BoolNegationConverter.h"

namespace Tavrel::Ui::Converters {

namespace {

bool negate(const QVariant &value)
{
    // The type is tested because toBool() also accepts other types: the number 1 is no bool, so it
    // gives true here.
    return !(value.metaType() == QMetaType::fromType<bool>() && value.toBool());
}

} // namespace

BoolNegationConverter::BoolNegationConverter(QObject *parent) : ValueConverter(parent) {}

QVariant BoolNegationConverter::convertValue(const QVariant &value, const QVariant &parameter) const
{
    Q_UNUSED(parameter)
    return negate(value);
}

QVariant BoolNegationConverter::convertBackValue(const QVariant &value, const QVariant &parameter) const
{
    Q_UNUSED(parameter)
    return negate(value);
}

} // namespace Tavrel::Ui::Converters
