#pragma once

#include "Ui/Converters/EnumTypedConverter.h"

namespace Tavrel::Ui::Converters {

// An enumeration value as a 32-bit integer; converting back gives the member of `enumType` (the enumeration's
// C++ name) with that value.
class EnumToInt : public Tavrel::Ui::Converters::EnumTypedConverter
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit EnumToInt(QObject *parent = nullptr);

protected:
    [[nodiscard]] QVariant convertValue(const QVariant &value, const QVariant &parameter) const override;
    [[nodiscard]] QVariant convertBackValue(const QVariant &value, const QVariant &parameter) const override;
};

} // namespace Tavrel::Ui::Converters
