/*
 * Converts between QDateTime and a strict ISO 8601 text form. parse() moves a Cursor once from
 * left to right over a date, an optional time and an optional zone, and gives up at the first
 * mismatch or leftover character. Without a zone the result is local time. format() writes the
 * full form with a zone; callers check canFormat() first, since it does not check for itself.
 */
#include "Shared/Json/IsoDateTime.h"

#include <QTimeZone>

#include <cstdio>

namespace Tavrel::Shared::Json {

namespace {

// Views the text without owning it. A failed take() consumes nothing, so alternatives can be tried
// in turn; a failed digits() may have moved on, so parsing must stop there.
class Cursor
{
public:
    explicit Cursor(QByteArrayView text)
        : m_text(text)
    {
    }

    [[nodiscard]] bool atEnd() const { return m_pos == m_text.size(); }
    // The '\0' at the end is neither a digit nor a separator, so callers need no bounds check.
    [[nodiscard]] char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    // Exactly `count` digits.
    bool digits(int count, int &value)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = peek();
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
            ++m_pos;
        }
        return true;
    }

    // One or more digits, of which the first three make the milliseconds.
    bool fraction(int &milliseconds)
    {
        milliseconds = 0;
        int count = 0;
        while (true) {
            const char c = peek();
            if (c < '0' || c > '9')
                break;
            // Further digits are cut off, not rounded: ".1239" gives 123.
            if (count < 3)
                milliseconds = milliseconds * 10 + (c - '0');
            ++count;
            ++m_pos;
        }
        if (count == 0 || count > 16)
            return false;
        // Scales short fractions up: ".5" is read as 5, then becomes 50 and 500.
        for (int i = count; i < 3; ++i)
            milliseconds *= 10;
        return true;
    }

private:
    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<QDateTime> IsoDateTime::parse(QByteArrayView text)
{
    // 10 is a bare date. 42 is the longest form accepted: 19 up to the seconds, 17 for a point and
    // 16 digits, 6 for an offset.
    if (text.size() < 10 || text.size() > 42)
        return std::nullopt;
    Cursor in(text);
    int year = 0, month = 0, day = 0;
    if (!in.digits(4, year) || !in.take('-') || !in.digits(2, month) || !in.take('-') || !in.digits(2, day))
        return std::nullopt;
    const QDate date(year, month, day);
    if (year < 1 || !date.isValid())
        return std::nullopt;
    if (in.atEnd())
        return QDateTime(date, QTime(0, 0), Qt::LocalTime);

    int hour = 0, minute = 0, second = 0, milliseconds = 0;
    if (!in.take('T') || !in.digits(2, hour) || !in.take(':') || !in.digits(2, minute))
        return std::nullopt;
    // Seconds are optional, but a fraction needs them: "10:30" passes, "10:30.5" fails at the
    // zone.
    if (in.take(':')) {
        if (!in.digits(2, second))
            return std::nullopt;
        if (in.take('.') && !in.fraction(milliseconds))
            return std::nullopt;
    }
    // QTime ends at 23:59:59.999, so "24:00" and a leap second are refused.
    const QTime time(hour, minute, second, milliseconds);
    if (!time.isValid())
        return std::nullopt;

    if (in.atEnd())
        return QDateTime(date, time, Qt::LocalTime);
    if (in.take('Z'))
        return in.atEnd() ? std::optional(QDateTime(date, time, Qt::UTC)) : std::nullopt;

    int sign = 0;
    if (in.take('+'))
        sign = 1;
    else if (in.take('-'))
        sign = -1;
    else
        return std::nullopt;
    int offsetHours = 0, offsetMinutes = 0;
    if (!in.digits(2, offsetHours))
        return std::nullopt;
    // "+05" and "+05:30" pass; "+0530" leaves "30" unread and fails below.
    if (in.take(':') && !in.digits(2, offsetMinutes))
        return std::nullopt;
    if (!in.atEnd() || offsetHours > 14 || offsetMinutes > 59)
        return std::nullopt;
    // The sign covers the minutes too: "-03:30" is -(10800 + 1800) = -12600 seconds.
    const int offset = sign * (offsetHours * 3600 + offsetMinutes * 60);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

bool IsoDateTime::canFormat(const QDateTime &dateTime)
{
    // Other years do not fit the four digits that parse() expects.
    return dateTime.isValid() && dateTime.date().year() >= 1 && dateTime.date().year() <= 9999;
}

QByteArray IsoDateTime::format(const QDateTime &dateTime)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    char buffer[64];
    int length = std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02dT%02d:%02d:%02d", date.year(), date.month(),
                               date.day(), time.hour(), time.minute(), time.second());
    QByteArray text(buffer, length);
    if (const int ms = time.msec(); ms != 0) {
        length = std::snprintf(buffer, sizeof(buffer), ".%03d", ms);
        // 120 ms gives ".120", cut to ".12". As ms is not 0, a nonzero digit stops the loop before
        // the point.
        while (buffer[length - 1] == '0')
            --length;
        text.append(buffer, length);
    }
    // Local time that happens to be at offset 0 is written as "+00:00", not "Z".
    if (dateTime.timeSpec() == Qt::UTC) {
        text.append('Z');
    } else {
        const int offset = dateTime.offsetFromUtc();
        // The sign is taken off before dividing, so -12600 gives 210 minutes and "-03:30".
        const int minutes = (offset < 0 ? -offset : offset) / 60;
        length = std::snprintf(buffer, sizeof(buffer), "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                               minutes % 60);
        text.append(buffer, length);
    }
    return text;
}

} // namespace Tavrel::Shared::Json
