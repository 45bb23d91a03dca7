#pragma once

#include "Shared/Json/Error.h"
#include "Shared/Json/Value.h"
#include "Shared/Json/Writer.h"

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <concepts>
#include <limits>
#include <type_traits>

namespace Tavrel::Shared::Models {

// One member of an enumeration with its JSON name.
template<typename E>
struct EnumName
{
    E value;
    const char *name;
};

// An enumeration whose header offers its names through `enumNames(E{})` (an array, found by argument-dependent
// lookup) and its own name through `enumTypeName(E{})`, for error messages.
template<typename E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { enumNames(e).size() } -> std::convertible_to<size_t>;
    { enumNames(e)[0] } -> std::convertible_to<EnumName<E>>;
    { enumTypeName(e) } -> std::convertible_to<const char *>;
};

// Member converter that writes an enumeration's member by name and reads a name (exact, else without regard to
// case) or an integer, in a JSON number or a string, that is taken as the value even when no member has it
// (plug-in kinds from newer servers must not fail a whole list). A value without a name is written as its
// integer.
class EnumNameTable
{
public:
    template<NamedEnum E>
    [[nodiscard]] static bool read(const Json::Value &value, E &out, Json::Error &error)
    {
        const auto names = enumNames(E{});
        const QLatin1StringView typeName(enumTypeName(E{}));
        if (value.isString()) {
            const QByteArrayView text = value.utf8();
            for (const EnumName<E> &entry : names) {
                if (text == QByteArrayView(entry.name)) {
                    out = entry.value;
                    return true;
                }
            }
            for (const EnumName<E> &entry : names) {
                if (QLatin1StringView(entry.name).compare(QString::fromUtf8(text), Qt::CaseInsensitive) == 0) {
                    out = entry.value;
                    return true;
                }
            }
            qint64 number = 0;
            if (!parseInteger(text, number))
                return error.fail(QStringLiteral("\"%1\" is not a member of %2").arg(QString::fromUtf8(text), typeName));
            return fromInteger(number, out, typeName, error);
        }
        if (value.type() == Json::Value::Type::Integer)
            return fromInteger(value.toInt64(), out, typeName, error);
        return error.fail(QStringLiteral("expected a name of %1, got %2").arg(typeName, value.kindName()));
    }

    template<NamedEnum E>
    static void write(Json::Writer &writer, E value)
    {
        for (const EnumName<E> &entry : enumNames(E{})) {
            if (entry.value == value) {
                writer.writeString(QLatin1StringView(entry.name));
                return;
            }
        }
        writer.writeInt(static_cast<qint64>(value));
    }

    template<NamedEnum E>
    [[nodiscard]] static bool isNull(E)
    {
        return false;
    }

    // The name of a value, or null when it has none.
    template<NamedEnum E>
    [[nodiscard]] static const char *nameOf(E value)
    {
        for (const EnumName<E> &entry : enumNames(E{})) {
            if (entry.value == value)
                return entry.name;
        }
        return nullptr;
    }

private:
    // An optional sign and decimal digits, nothing around them.
    [[nodiscard]] static bool parseInteger(QByteArrayView text, qint64 &out);

    template<typename E>
    static bool fromInteger(qint64 number, E &out, QLatin1StringView typeName, Json::Error &error)
    {
        using Underlying = std::underlying_type_t<E>;
        if (number < qint64(std::numeric_limits<Underlying>::min())
            || number > qint64(std::numeric_limits<Underlying>::max()))
            return error.fail(QStringLiteral("%1 is out of the range of %2").arg(number).arg(typeName));
        out = static_cast<E>(number);
        return true;
    }
};

} // namespace Tavrel::Shared::Models
