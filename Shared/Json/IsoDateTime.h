#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

#include <optional>

namespace Tavrel::Shared::Json {

// The ISO 8601 forms our files and the server use for date-times.
//
// Read: "yyyy-MM-dd", or that followed by "THH:mm", ":ss" and a fraction of 1 to 16 digits (kept to the
// millisecond), each time form optionally closed by "Z" or an offset "+HH:mm", "-HH:mm", "+HH". A date alone or a
// time without zone is local time. Nothing else counts as a date: blanks, a space for "T", lower-case "t" or
// "z", hour 24 or second 60 are refused.
//
// Written: "yyyy-MM-ddTHH:mm:ss", the milliseconds when there are any (trailing zeros dropped), then "Z" for
// UTC or the offset from UTC for every other zone.
class IsoDateTime
{
public:
    [[nodiscard]] static std::optional<QDateTime> parse(QByteArrayView text);
    [[nodiscard]] static QByteArray format(const QDateTime &dateTime);
    // Whether format() gives text that parse() takes back: a valid date-time in the years 1 to 9999.
    [[nodiscard]] static bool canFormat(const QDateTime &dateTime);
};

} // namespace Tavrel::Shared::Json
