/*
 * Translates between enumeration values and their names through QMetaEnum. An integer is accepted
 * without checking that it has a name, and writeName() falls back to the integer, so unnamed
 * values can be written and read again.
 */
#include "Shared/Json/EnumNameConverter.h"

#include <limits>

namespace Tavrel::Shared::Json {

bool EnumNameConverter::readName(const Value &value, const QMetaEnum &meta, qint64 &out, Error &error)
{
    switch (value.type()) {
    case Value::Type::String: {
        // The copy supplies the terminating zero that keyToValue() and qstricmp() rely on.
        const QByteArray name = value.utf8().toByteArray();
        bool ok = false;
        const int exact = meta.keyToValue(name.constData(), &ok);
        if (ok) {
            out = exact;
            return true;
        }
        // Reached only without an exact match; if several keys differ only in case, the first
        // declared wins.
        for (int i = 0; i < meta.keyCount(); ++i) {
            if (qstricmp(meta.key(i), name.constData()) == 0) {
                out = meta.value(i);
                return true;
            }
        }
        return error.fail(QStringLiteral("\"%1\" is not a member of %2")
                              .arg(QString::fromUtf8(name), QLatin1String(meta.enumName())));
    }
    case Value::Type::Integer: {
        const qint64 number = value.toInt64();
        // QMetaEnum works with int values, so 2147483648 is refused here.
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return error.fail(QStringLiteral("%1 is out of the range of %2").arg(number).arg(QLatin1String(meta.enumName())));
        out = number;
        return true;
    }
    default:
        return error.fail(QStringLiteral("expected a name of %1, got %2")
                              .arg(QLatin1String(meta.enumName()), value.kindName()));
    }
}

void EnumNameConverter::writeName(Writer &writer, const QMetaEnum &meta, qint64 value)
{
    if (const char *name = meta.valueToKey(int(value)))
        writer.writeString(QLatin1StringView(name));
    else
        writer.writeInt(value);
}

} // namespace Tavrel::Shared::Json
