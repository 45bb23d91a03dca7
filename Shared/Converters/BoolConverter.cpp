/*
 * Reads a boolean from text, a whole number or a JSON boolean, and writes the text "1" or "0",
 * which reads back as the same value.
 */
#include "Shared/Converters/BoolConverter.h"

namespace Tavrel::Shared::Converters {

bool BoolConverter::read(const Json::Value &value, bool &out, Json::Error &error)
{
    switch (value.type()) {
    case Json::Value::Type::String: {
        const QString text = value.toString().toLower();
        // "TRUE" and "1" give true. The text "2" gives false, while the number 2 below gives true.
        out = text == QLatin1String("1") || text == QLatin1String("true");
        return true;
    }
    case Json::Value::Type::Integer:
        out = value.toInt64() != 0;
        return true;
    case Json::Value::Type::Unsigned:
        return error.fail(QStringLiteral("%1 does not fit a 64-bit integer").arg(value.toUInt64()));
    case Json::Value::Type::Double:
        return error.fail(QStringLiteral("expected a boolean, got the number %1").arg(value.toDouble()));
    case Json::Value::Type::Bool:
        out = value.toBool();
        return true;
    // Null lands here too and fails; ArchiveNewConverter reads it as false instead.
    default:
        return error.fail(QStringLiteral("expected a boolean, got %1").arg(value.kindName()));
    }
}

void BoolConverter::write(Json::Writer &writer, bool value)
{
    writer.writeString(value ? QLatin1StringView("1") : QLatin1StringView("0"));
}

} // namespace Tavrel::Shared::Converters
