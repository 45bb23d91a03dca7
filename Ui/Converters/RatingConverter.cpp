/*
 * Tests whether a value equals the number in the parameter, and on the way back returns that
 * number for true. Both directions read the parameter through ratingOf, which throws for text that
 * is no number.
 */
#include "Ui/Converters/RatingConverter.h"

#include "Ui/Extensions/ConverterTools.h"

#include <limits>
#include <stdexcept>

namespace Tavrel::Ui::Converters {

using Extensions::ConverterTools;

namespace {

double ratingOf(const QVariant &parameter)
{
    bool ok = false;
    const double rating = ConverterTools::toNumber(parameter, &ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("\"%1\" is no rating").arg(parameter.toString()).toStdString());
    return rating;
}

} // namespace

RatingConverter::RatingConverter(QObject *parent) : ValueConverter(parent) {}

QVariant RatingConverter::convertValue(const QVariant &value, const QVariant &parameter) const
{
    if (ConverterTools::isNull(parameter))
        return false;
    const double rating = ratingOf(parameter);
    bool ok = false;
    const double shown = ConverterTools::toNumber(value, &ok);
    // The comparison is exact: with the parameter "4", 4.0 gives true and 3.5 false. An unreadable
    // value gives false, unlike an unreadable parameter.
    return ok && shown == rating;
}

QVariant RatingConverter::convertBackValue(const QVariant &value, const QVariant &parameter) const
{
    if (value.metaType() == QMetaType::fromType<bool>() && value.toBool())
        return ratingOf(parameter);
    // NaN equals no number, itself included, so a receiver has to test for it with isnan and not
    // with ==.
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace Tavrel::Ui::Converters
