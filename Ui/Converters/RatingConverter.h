#pragma once

#include "Ui/Converters/ValueConverter.h"

namespace Tavrel::Ui::Converters {

// A rating to whether it is the one the parameter names (a number as text, read in the current locale):
// false without a parameter, a parameter that is no number raises. Converting back: true gives the
// parameter's number, anything else NaN.
class RatingConverter : public Tavrel::Ui::Converters::ValueConverter
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit RatingConverter(QObject *parent = nullptr);

protected:
    [[nodiscard]] QVariant convertValue(const QVariant &value, const QVariant &parameter) const override;
    [[nodiscard]] QVariant convertBackValue(const QVariant &value, const QVariant &parameter) const override;
};

} // namespace Tavrel::Ui::Converters
