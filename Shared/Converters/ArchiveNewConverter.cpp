/*
 * Reads a flag according to the kind of JSON value and writes it as a plain boolean.
 */
#include "Shared/Converters/ArchiveNewConverter.h"

namespace Tavrel::Shared::Converters {

bool ArchiveNewConverter::read(const Json::Value &value, bool &out, Json::Error &error)
{
    switch (value.type()) {
    case Json::Value::Type::Null:
        out = false;
        return true;
    case Json::Value::Type::Bool:
        out = value.toBool();
        return true;
    case Json::Value::Type::String: {
        const QString text = value.toString().toLower();
        // "Block" is lowered first and gives true; "none" or an unknown word gives false without
        // an error.
        out = text == QLatin1String("block") || text == QLatin1String("true");
        return true;
    }
    default:
        // Numbers end here, even 0 and 1, and leave out unchanged.
        return error.fail(QStringLiteral("expected a boolean or a text for the new flag, got %1").arg(value.kindName()));
    }
}

void ArchiveNewConverter::write(Json::Writer &writer, bool value)
{
    writer.writeBool(value);
}

} // namespace Tavrel::Shared::Converters
