#pragma once

#include "Ui/Converters/EnumTypedConverter.h"

namespace Tavrel::Ui::Converters {

// True when the value is the member of its enumeration that the parameter names (exact case); null for a
// value that is no defined member or a parameter that is no text; a name that is no member raises. Converting
// back gives the member that the parameter names. A plain number (as QML passes values) belongs to the
// enumeration `enumType` names.
class EnumConverter : public Tavrel::Ui::Converters::EnumTypedConverter
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit EnumConverter(QObject *parent = nullptr);

protected:
    [[nodiscard]] QVariant convertValue(const QVariant &value, const QVariant &parameter) const override;
    [[nodiscard]] QVariant convertBackValue(const QVariant &value, const QVariant &parameter) const override;
};

} // namespace Tavrel::Ui::Converters
