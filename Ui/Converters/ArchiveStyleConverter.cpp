/*
 * Compares a setting's number with the member the parameter names, and goes back from that name
 * alone to the member.
 */
#include "Ui/Converters/ArchiveStyleConverter.h"

#include "Shared/Models/Enums.h"
#include "Ui/Extensions/EnumValue.h"

namespace Tavrel::Ui::Converters {

using Extensions::EnumValue;
using Shared::Models::ArchiveStyle;

ArchiveStyleConverter::ArchiveStyleConverter(QObject *parent) : ValueConverter(parent) {}

QVariant ArchiveStyleConverter::convertValue(const QVariant &value, const QVariant &parameter) const
{
    const auto named = EnumValue::of<ArchiveStyle>(parameter.toString());
    // QML hands the setting over as a plain number.
    bool ok = false;
    const int member = value.toInt(&ok);
    // `ok` matters because toInt() gives 0 when it cannot convert, which would otherwise match a
    // member numbered 0.
    return ok && member == static_cast<int>(named);
}

QVariant ArchiveStyleConverter::convertBackValue(const QVariant &value, const QVariant &parameter) const
{
    Q_UNUSED(value)
    return QVariant::fromValue(EnumValue::of<ArchiveStyle>(parameter.toString()));
}

} // namespace Tavrel::Ui::Converters
