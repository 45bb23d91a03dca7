/*
 * Turns one simdjson element into a C++ value, or records in Error why it cannot. Each reader
 * settles the element's type first, and that check is what permits value_unsafe(), which skips
 * simdjson's own error test. The 32-bit, 64-bit and double readers also take a number held in a
 * string, through Detail's text parsers; readBool() and readIntegerInRange() do not. Null is
 * accepted for texts and date-times only. A failure returns false with the message already set, so
 * the caller has only to add its step to the path.
 */
#include "Shared/Json/ElementReaders.h"

#include "Shared/Json/Codec.h"
#include "Shared/Json/IsoDateTime.h"
#include "Shared/Json/Value.h"

#include <algorithm>
#include <limits>

namespace Tavrel::Shared::Json {

namespace {

using simdjson::dom::element_type;

QString quoted(QByteArrayView text)
{
    // Enough of the text to recognise it in the message, not a whole value.
    constexpr qsizetype limit = 40;
    // The limit counts UTF-8 bytes, not characters: a 41-byte text shows its first 40 bytes and
    // the dots, and a character split by the cut ends in a replacement character.
    QString shown = QString::fromUtf8(text.first(std::min(text.size(), limit)));
    if (text.size() > limit)
        shown += QStringLiteral("...");
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// The view points into the parser's storage, so it must not outlive the parsed document. An
// element that is not a string gives an empty view, which looks the same as an empty string;
// callers therefore check the type beforehand.
QByteArrayView textOf(const simdjson::dom::element &element)
{
    std::string_view text;
    if (element.get_string().get(text) != simdjson::SUCCESS)
        return {};
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

// An integer from a JSON number of integer form, or from a string that holds one.
bool readInteger(const simdjson::dom::element &element, const char *what, qint64 &out, Error &error)
{
    switch (element.type()) {
    case element_type::INT64:
        out = element.get_int64().value_unsafe();
        return true;
    // simdjson reports UINT64 only for integers above the signed 64-bit maximum, such as
    // 9223372036854775808, so this case can never fit in out.
    case element_type::UINT64:
        return error.fail(QStringLiteral("%1 is out of the range of %2")
                              .arg(element.get_uint64().value_unsafe())
                              .arg(QLatin1String(what)));
    case element_type::STRING: {
        const QByteArrayView text = textOf(element);
        if (Detail::parseIntegerText(text, out))
            return true;
        return error.fail(QStringLiteral("expected %1, got the text %2").arg(QLatin1String(what), quoted(text)));
    }
    // The written form decides, not the value: 5.0 arrives as DOUBLE and is refused although it is
    // whole.
    case element_type::DOUBLE:
        return error.fail(QStringLiteral("expected %1, got the number %2")
                              .arg(QLatin1String(what))
                              .arg(element.get_double().value_unsafe()));
    default:
        return error.fail(ElementReaders::expected(what, element));
    }
}

} // namespace

QString ElementReaders::kindName(const simdjson::dom::element &element)
{
    switch (element.type()) {
    case element_type::NULL_VALUE:
        return QStringLiteral("null");
    case element_type::BOOL:
        return QStringLiteral("a boolean");
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE:
        return QStringLiteral("a number");
    case element_type::STRING:
        return QStringLiteral("a string");
    case element_type::ARRAY:
        return QStringLiteral("an array");
    case element_type::OBJECT:
        return QStringLiteral("an object");
    }
    return QString();
}

QString ElementReaders::expected(const char *what, const simdjson::dom::element &element)
{
    return QStringLiteral("expected %1, got %2").arg(QLatin1String(what), kindName(element));
}

bool ElementReaders::readBool(const simdjson::dom::element &element, bool &out, Error &error)
{
    if (element.type() != element_type::BOOL)
        return error.fail(expected("true or false", element));
    out = element.get_bool().value_unsafe();
    return true;
}

bool ElementReaders::readInt32(const simdjson::dom::element &element, qint32 &out, Error &error)
{
    // The common case, a number that fits, is finished here. Everything else goes through
    // readInteger(), which handles strings and words the errors. The number 2147483648 fails this
    // range test, passes readInteger() as a valid 64-bit value and is then reported by the second
    // range test, as is the same number in a string.
    if (element.type() == element_type::INT64) {
        const int64_t number = element.get_int64().value_unsafe();
        if (number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max()) {
            out = qint32(number);
            return true;
        }
    }
    qint64 number = 0;
    if (!readInteger(element, "a 32-bit integer", number, error))
        return false;
    if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return error.fail(QStringLiteral("%1 is out of the range of a 32-bit integer").arg(number));
    out = qint32(number);
    return true;
}

bool ElementReaders::readInt64(const simdjson::dom::element &element, qint64 &out, Error &error)
{
    // Gives the same result as the INT64 case of readInteger(), without the call for the usual
    // input.
    if (element.type() == element_type::INT64) {
        out = element.get_int64().value_unsafe();
        return true;
    }
    return readInteger(element, "a 64-bit integer", out, error);
}

// Both bounds are inclusive. Codec for enumerations passes the limits of the underlying type, so
// with an 8-bit unsigned one 255 is read and 256 is refused.
bool ElementReaders::readIntegerInRange(const simdjson::dom::element &element, qint64 min, qint64 max, qint64 &out,
                                        Error &error)
{
    if (element.type() != element_type::INT64)
        return error.fail(expected("an integer", element));
    const int64_t number = element.get_int64().value_unsafe();
    if (number < min || number > max)
        return error.fail(QStringLiteral("%1 is out of range").arg(number));
    out = number;
    return true;
}

bool ElementReaders::readDouble(const simdjson::dom::element &element, double &out, Error &error)
{
    switch (element.type()) {
    // Integers beyond 2^53 are rounded to the nearest double: 9007199254740993 becomes
    // 9007199254740992.
    case element_type::INT64:
        out = double(element.get_int64().value_unsafe());
        return true;
    case element_type::UINT64:
        out = double(element.get_uint64().value_unsafe());
        return true;
    case element_type::DOUBLE:
        out = element.get_double().value_unsafe();
        return true;
    case element_type::STRING: {
        const QByteArrayView text = textOf(element);
        if (Detail::parseDoubleText(text, out))
            return true;
        return error.fail(QStringLiteral("expected a number, got the text %1").arg(quoted(text)));
    }
    default:
        return error.fail(expected("a number", element));
    }
}

bool ElementReaders::readString(const simdjson::dom::element &element, QString &out, Error &error)
{
    switch (element.type()) {
    case element_type::STRING: {
        const std::string_view text = element.get_string().value_unsafe();
        out = fromUtf8(QByteArrayView(text.data(), qsizetype(text.size())));
        return true;
    }
    // Null becomes a null QString, which Codec<QString>::write turns back into null.
    case element_type::NULL_VALUE:
        out = QString();
        return true;
    default:
        return error.fail(expected("a string", element));
    }
}

bool ElementReaders::readDateTime(const simdjson::dom::element &element, QDateTime &out, Error &error)
{
    // Null is stored as an invalid QDateTime, the state that Codec<QDateTime>::isNull tests for.
    if (element.type() == element_type::NULL_VALUE) {
        out = QDateTime();
        return true;
    }
    if (element.type() != element_type::STRING)
        return error.fail(expected("an ISO 8601 date-time", element));
    const QByteArrayView text = textOf(element);
    const auto dateTime = IsoDateTime::parse(text);
    if (!dateTime)
        return error.fail(QStringLiteral("%1 is not an ISO 8601 date-time").arg(quoted(text)));
    out = *dateTime;
    return true;
}

bool ElementReaders::readVersion(const simdjson::dom::element &element, Models::Version &out, Error &error)
{
    if (element.type() != element_type::STRING)
        return error.fail(expected("a version number", element));
    const QByteArrayView text = textOf(element);
    // Digits and dots are the same single bytes in Latin-1 and UTF-8, so the text is passed on
    // without decoding. The message below quotes the original bytes as UTF-8.
    const auto version = Models::Version::parse(QLatin1StringView(text.data(), text.size()));
    if (!version)
        return error.fail(QStringLiteral("%1 is not a version number").arg(quoted(text)));
    out = *version;
    return true;
}

} // namespace Tavrel::Shared::Json
