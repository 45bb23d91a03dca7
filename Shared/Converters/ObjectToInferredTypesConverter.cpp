/*
 * Converts untyped JSON values to QVariants and back: reading switches on the JSON kind, writing
 * on the QVariant's metatype. Reading never fails, as each kind has a QVariant form. Writing
 * handles the built-in types first, then AnyValue and enumerations, and reports whatever is left
 * through the writer's fail().
 */
#include "Shared/Converters/ObjectToInferredTypesConverter.h"

#include "Shared/Json/AnyValue.h"
#include "Shared/Json/IsoDateTime.h"

#include <QDateTime>

#include <limits>

namespace Tavrel::Shared::Converters {

bool ObjectToInferredTypesConverter::read(const Json::Value &value, QVariant &out, Json::Error &)
{
    switch (value.type()) {
    case Json::Value::Type::Null:
        out = QVariant();
        return true;
    case Json::Value::Type::String:
        // The date check comes first, so a QString that happens to look like a date, such as
        // 2024-01-05, is written as text but comes back as a QDateTime.
        if (const auto dateTime = Json::IsoDateTime::parse(value.utf8()))
            out = *dateTime;
        else
            out = value.toString();
        return true;
    case Json::Value::Type::Integer: {
        const qint64 number = value.toInt64();
        // Both limits are inclusive: 2147483647 is stored as int, 2147483648 as qint64.
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            out = int(number);
        else
            out = number;
        return true;
    }
    case Json::Value::Type::Unsigned:
        // A double is exact for integers only up to 2^53; above that it rounds, so
        // 18446744073709551615 becomes 18446744073709551616.
        out = double(value.toUInt64());
        return true;
    case Json::Value::Type::Double:
        out = value.toDouble();
        return true;
    case Json::Value::Type::Bool:
        out = value.toBool();
        return true;
    case Json::Value::Type::Array:
    case Json::Value::Type::Object:
        out = QVariant::fromValue(Json::AnyValue(value));
        return true;
    }
    out = QVariant();
    return true;
}

void ObjectToInferredTypesConverter::write(Json::Writer &writer, const QVariant &value)
{
    if (!value.isValid()) {
        writer.writeNull();
        return;
    }
    const QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::Bool:
        writer.writeBool(value.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        writer.writeInt(value.toLongLong());
        return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        writer.writeUInt(value.toULongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        writer.writeDouble(value.toDouble());
        return;
    case QMetaType::QString:
        writer.writeString(value.toString());
        return;
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        // An invalid date-time counts as no value. canFormat() is asked before format(), so one
        // out of range fails the write instead of yielding text.
        if (!dateTime.isValid())
            writer.writeNull();
        else if (Json::IsoDateTime::canFormat(dateTime))
            writer.writeString(QLatin1StringView(Json::IsoDateTime::format(dateTime)));
        else
            writer.fail(QStringLiteral("a date-time setting outside the years 1 to 9999 has no JSON form"));
        return;
    }
    case QMetaType::QDate: {
        // The text has no time part, yet it is read back as a QDateTime, not as a QDate.
        const QDate date = value.toDate();
        if (date.isValid() && date.year() >= 1 && date.year() <= 9999)
            writer.writeString(date.toString(Qt::ISODate));
        else
            writer.fail(QStringLiteral("a date setting outside the years 1 to 9999 has no JSON form"));
        return;
    }
    default:
        break;
    }
    // The id of this type is assigned at run time, so it cannot be a case label in the switch.
    if (type == QMetaType::fromType<Json::AnyValue>()) {
        const auto any = value.value<Json::AnyValue>();
        if (any.isNull())
            writer.writeNull();
        else
            writer.writeJson(any.json());
        return;
    }
    // An enumeration has its own metatype id and so falls through the switch; only its number is
    // kept, which reads back as a plain integer.
    if (type.flags().testFlag(QMetaType::IsEnumeration)) {
        writer.writeInt(value.toLongLong());
        return;
    }
    writer.fail(QStringLiteral("a setting of type %1 has no JSON form").arg(QLatin1String(type.name())));
}

} // namespace Tavrel::Shared::Converters
