#include "Shared/Json/Codec.h"

#include "Shared/Json/IsoDateTime.h"
#include "Shared/Json/ValueAccess.h"

#include <charconv>
#include <cmath>

namespace Tavrel::Shared::Json::Detail {

namespace {

QString quoted(QByteArrayView text)
{
    // Enough of the text to recognise it in the message, not a whole value.
    constexpr qsizetype limit = 40;
    QString shown = QString::fromUtf8(text.first(std::min(text.size(), limit)));
    if (text.size() > limit)
        shown += QStringLiteral("...");
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads an integer from a JSON number of integer form, or from a string that holds one.
bool readInteger(const Value &value, const char *what, qint64 &out, Error &error)
{
    const simdjson::dom::element element = ValueAccess::element(value);
    switch (element.type()) {
    case simdjson::dom::element_type::INT64:
        out = int64_t(element);
        return true;
    case simdjson::dom::element_type::UINT64:
        return error.fail(QStringLiteral("%1 is out of the range of %2").arg(uint64_t(element)).arg(QLatin1String(what)));
    case simdjson::dom::element_type::STRING: {
        const std::string_view text = element;
        const QByteArrayView view(text.data(), qsizetype(text.size()));
        if (parseIntegerText(view, out))
            return true;
        return error.fail(QStringLiteral("expected %1, got the text %2").arg(QLatin1String(what), quoted(view)));
    }
    case simdjson::dom::element_type::DOUBLE:
        return error.fail(QStringLiteral("expected %1, got the number %2").arg(QLatin1String(what)).arg(double(element)));
    default:
        return error.fail(expected(what, value));
    }
}

} // namespace

QString expected(const char *what, const Value &value)
{
    return QStringLiteral("expected %1, got %2").arg(QLatin1String(what), value.kindName());
}

bool parseIntegerText(QByteArrayView text, qint64 &out)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    if (begin == end)
        return false;
    bool negative = false;
    if (*begin == '-' || *begin == '+') {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end)
        return false;
    quint64 magnitude = 0;
    for (const char *p = begin; p != end; ++p) {
        if (!isDigit(*p))
            return false;
        const unsigned digit = unsigned(*p - '0');
        if (magnitude > (std::numeric_limits<quint64>::max() - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    constexpr quint64 maxPositive = quint64(std::numeric_limits<qint64>::max());
    if (negative) {
        if (magnitude > maxPositive + 1)
            return false;
        out = magnitude == maxPositive + 1 ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    } else {
        if (magnitude > maxPositive)
            return false;
        out = qint64(magnitude);
    }
    return true;
}

bool parseDoubleText(QByteArrayView text, double &out)
{
    // Sign, digits, an optional fraction and an optional exponent: the JSON grammar but for a leading '+'.
    const char *begin = text.data();
    const char *end = begin + text.size();
    const char *p = begin;
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    const char *digits = p;
    while (p != end && isDigit(*p))
        ++p;
    if (p == digits)
        return false;
    if (p != end && *p == '.') {
        ++p;
        const char *fraction = p;
        while (p != end && isDigit(*p))
            ++p;
        if (p == fraction)
            return false;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        const char *exponent = p;
        while (p != end && isDigit(*p))
            ++p;
        if (p == exponent)
            return false;
    }
    if (p != end)
        return false;
    const char *start = (*begin == '+') ? begin + 1 : begin;
    const auto result = std::from_chars(start, end, out);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

bool readBool(const Value &value, bool &out, Error &error)
{
    const simdjson::dom::element element = ValueAccess::element(value);
    if (element.type() != simdjson::dom::element_type::BOOL)
        return error.fail(expected("true or false", value));
    out = bool(element);
    return true;
}

bool readInt32(const Value &value, qint32 &out, Error &error)
{
    qint64 number = 0;
    if (!readInteger(value, "a 32-bit integer", number, error))
        return false;
    if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return error.fail(QStringLiteral("%1 is out of the range of a 32-bit integer").arg(number));
    out = qint32(number);
    return true;
}

bool readInt64(const Value &value, qint64 &out, Error &error)
{
    return readInteger(value, "a 64-bit integer", out, error);
}

bool readIntegerInRange(const Value &value, qint64 min, qint64 max, qint64 &out, Error &error)
{
    const simdjson::dom::element element = ValueAccess::element(value);
    if (element.type() != simdjson::dom::element_type::INT64)
        return error.fail(expected("an integer", value));
    const int64_t number = int64_t(element);
    if (number < min || number > max)
        return error.fail(QStringLiteral("%1 is out of range").arg(number));
    out = number;
    return true;
}

bool readDouble(const Value &value, double &out, Error &error)
{
    const simdjson::dom::element element = ValueAccess::element(value);
    switch (element.type()) {
    case simdjson::dom::element_type::INT64:
        out = double(int64_t(element));
        return true;
    case simdjson::dom::element_type::UINT64:
        out = double(uint64_t(element));
        return true;
    case simdjson::dom::element_type::DOUBLE:
        out = double(element);
        return true;
    case simdjson::dom::element_type::STRING: {
        const std::string_view text = element;
        const QByteArrayView view(text.data(), qsizetype(text.size()));
        if (parseDoubleText(view, out))
            return true;
        return error.fail(QStringLiteral("expected a number, got the text %1").arg(quoted(view)));
    }
    default:
        return error.fail(expected("a number", value));
    }
}

bool readString(const Value &value, QString &out, Error &error)
{
    const simdjson::dom::element element = ValueAccess::element(value);
    switch (element.type()) {
    case simdjson::dom::element_type::STRING: {
        const std::string_view text = element;
        // fromUtf8 of an empty non-null view gives an empty, non-null QString: "" and null stay apart.
        out = QString::fromUtf8(QByteArrayView(text.size() ? text.data() : "", qsizetype(text.size())));
        return true;
    }
    case simdjson::dom::element_type::NULL_VALUE:
        out = QString();
        return true;
    default:
        return error.fail(expected("a string", value));
    }
}

bool readDateTime(const Value &value, QDateTime &out, Error &error)
{
    const simdjson::dom::element element = ValueAccess::element(value);
    if (element.type() == simdjson::dom::element_type::NULL_VALUE) {
        out = QDateTime();
        return true;
    }
    if (element.type() != simdjson::dom::element_type::STRING)
        return error.fail(expected("an ISO 8601 date-time", value));
    const std::string_view text = element;
    const QByteArrayView view(text.data(), qsizetype(text.size()));
    const auto dateTime = IsoDateTime::parse(view);
    if (!dateTime)
        return error.fail(QStringLiteral("%1 is not an ISO 8601 date-time").arg(quoted(view)));
    out = *dateTime;
    return true;
}

void writeDateTime(Writer &writer, const QDateTime &value)
{
    if (!value.isValid())
        writer.writeNull();
    else
        writer.writeString(QLatin1StringView(IsoDateTime::format(value)));
}

bool readVersion(const Value &value, Models::Version &out, Error &error)
{
    const simdjson::dom::element element = ValueAccess::element(value);
    if (element.type() != simdjson::dom::element_type::STRING)
        return error.fail(expected("a version number", value));
    const std::string_view text = element;
    const auto version = Models::Version::parse(QLatin1StringView(text.data(), qsizetype(text.size())));
    if (!version) {
        return error.fail(QStringLiteral("%1 is not a version number")
                              .arg(quoted(QByteArrayView(text.data(), qsizetype(text.size())))));
    }
    out = *version;
    return true;
}

} // namespace Tavrel::Shared::Json::Detail
