#pragma once

#include "Ui/Converters/ValueConverter.h"

namespace Tavrel::Ui::Converters {

// A ClearNewMode to whether it is the member the parameter names (exact case); a name that is no member raises.
class ClearNewEnabledConverter : public Tavrel::Ui::Converters::ValueConverter
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ClearNewEnabledConverter(QObject *parent = nullptr);

protected:
    [[nodiscard]] QVariant convertValue(const QVariant &value, const QVariant &parameter) const override;
};

} // namespace Tavrel::Ui::Converters
