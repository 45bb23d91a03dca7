#pragma once

#include "Shared/Json/Error.h"
#include "Shared/Json/Value.h"
#include "Shared/Json/Writer.h"

#include <QMetaEnum>

#include <type_traits>

namespace Tavrel::Shared::Json {

// Member converter for enumerations known to the meta-object system (Q_ENUM, Q_ENUM_NS): writes the member's
// name, reads a name (exact, else without regard to case) or an integer. A value without a name is written as
// its integer.
class EnumNameConverter
{
public:
    template<typename E>
        requires std::is_enum_v<E>
    static bool read(const Value &value, E &out, Error &error)
    {
        qint64 number = 0;
        if (!readName(value, QMetaEnum::fromType<E>(), number, error))
            return false;
        out = static_cast<E>(number);
        return true;
    }

    template<typename E>
        requires std::is_enum_v<E>
    static void write(Writer &writer, E value)
    {
        writeName(writer, QMetaEnum::fromType<E>(), static_cast<qint64>(value));
    }

    template<typename E>
        requires std::is_enum_v<E>
    static bool isNull(E)
    {
        return false;
    }

private:
    [[nodiscard]] static bool readName(const Value &value, const QMetaEnum &meta, qint64 &out, Error &error);
    static void writeName(Writer &writer, const QMetaEnum &meta, qint64 value);
};

} // namespace Tavrel::Shared::Json
