/*
 * Reads and writes single JSON values. The two text parsers turn number text into a qint64 or
 * double without regard to locale. The read functions unwrap the Value through ValueAccess and
 * leave the checking to ElementReaders, passing on its result and error. Dates are written through
 * IsoDateTime.
 */
#include "Shared/Json/Codec.h"

#include "Shared/Json/ElementReaders.h"
#include "Shared/Json/IsoDateTime.h"
#include "Shared/Json/ValueAccess.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Tavrel::Shared::Json::Detail {

namespace {

// ASCII digits only, whatever the locale, and fine for negative char values, which std::isdigit()
// does not allow.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

QString expected(const char *what, const Value &value)
{
    return QStringLiteral("expected %1, got %2").arg(QLatin1String(what), value.kindName());
}

// Takes an optional sign and then digits up to the end. Empty text, a lone sign, blanks, "1.0" and
// "1e3" are refused; out is written only on success.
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
    // Collected without the sign, because the smallest qint64 has a magnitude one above the
    // largest.
    quint64 magnitude = 0;
    for (const char *p = begin; p != end; ++p) {
        if (!isDigit(*p))
            return false;
        const unsigned digit = unsigned(*p - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. The largest
        // quint64 is 18446744073709551615: after 1844674407370955161 a digit 5 still fits, while
        // for 6 the bound drops to 1844674407370955160 and the text is refused.
        if (magnitude > (std::numeric_limits<quint64>::max() - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    constexpr quint64 maxPositive = quint64(std::numeric_limits<qint64>::max());
    if (negative) {
        if (magnitude > maxPositive + 1)
            return false;
        // The magnitude 9223372036854775808 does not fit in a qint64 and so cannot be converted
        // and negated; the minimum is assigned directly.
        out = magnitude == maxPositive + 1 ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    } else {
        if (magnitude > maxPositive)
            return false;
        out = qint64(magnitude);
    }
    return true;
}

// The form is checked by hand first because std::from_chars alone would also take "inf", "nan",
// ".5" and "1.".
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
    // Anything left over, such as a blank or a second point, makes the text invalid.
    if (p != end)
        return false;
    // std::from_chars accepts a leading "-" but not a "+". Reading *begin is fine here, as at
    // least one digit was found.
    const char *start = (*begin == '+') ? begin + 1 : begin;
    const auto result = std::from_chars(start, end, out);
    // A well-formed number can still be too large: "1e999" is reported as out of range and
    // refused.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

bool readBool(const Value &value, bool &out, Error &error)
{
    return ElementReaders::readBool(ValueAccess::element(value), out, error);
}

bool readInt32(const Value &value, qint32 &out, Error &error)
{
    return ElementReaders::readInt32(ValueAccess::element(value), out, error);
}

bool readInt64(const Value &value, qint64 &out, Error &error)
{
    return ElementReaders::readInt64(ValueAccess::element(value), out, error);
}

bool readIntegerInRange(const Value &value, qint64 min, qint64 max, qint64 &out, Error &error)
{
    return ElementReaders::readIntegerInRange(ValueAccess::element(value), min, max, out, error);
}

bool readDouble(const Value &value, double &out, Error &error)
{
    return ElementReaders::readDouble(ValueAccess::element(value), out, error);
}

bool readString(const Value &value, QString &out, Error &error)
{
    return ElementReaders::readString(ValueAccess::element(value), out, error);
}

bool readDateTime(const Value &value, QDateTime &out, Error &error)
{
    return ElementReaders::readDateTime(ValueAccess::element(value), out, error);
}

// An invalid date-time becomes null. A valid one that canFormat() turns down makes the writer fail
// instead, so it is not silently written as null.
void writeDateTime(Writer &writer, const QDateTime &value)
{
    if (!value.isValid())
        writer.writeNull();
    else if (!IsoDateTime::canFormat(value))
        writer.fail(QStringLiteral("the date-time %1 is outside the years 1 to 9999").arg(value.toString(Qt::ISODate)));
    else
        writer.writeString(QLatin1StringView(IsoDateTime::format(value)));
}

bool readVersion(const Value &value, Models::Version &out, Error &error)
{
    return ElementReaders::readVersion(ValueAccess::element(value), out, error);
}

} // namespace Tavrel::Shared::Json::Detail
