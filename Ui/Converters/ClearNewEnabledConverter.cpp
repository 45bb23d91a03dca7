/*
 * Compares a setting's number with the enumeration member the parameter names, and defines no
 * conversion back.
 */
#include "Ui/Converters/ClearNewEnabledConverter.h"

#include "Shared/Models/Enums.h"
#include "Ui/Extensions/EnumValue.h"

namespace Tavrel::Ui::Converters {

using Extensions::EnumValue;
using Shared::Models::ClearNewMode;

ClearNewEnabledConverter::ClearNewEnabledConverter(QObject *parent) : ValueConverter(parent) {}

QVariant ClearNewEnabledConverter::convertValue(const QVariant &value, const QVariant &parameter) const
{
    // Looked up before the value is read, so a wrong name raises even when the value is no number.
    const auto named = EnumValue::of<ClearNewMode>(parameter.toString());
    // QML hands the setting over as a plain number.
    bool ok = false;
    const int member = value.toInt(&ok);
    return ok && member == static_cast<int>(named);
}

} // namespace Tavrel::Ui::Converters
