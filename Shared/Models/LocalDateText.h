#pragma once

#include <QLocale>
#include <QString>

namespace Tavrel::Shared::Models {

// Unix seconds as the local wall-clock time in the current locale's general form: its short date, a blank,
// its long time without the zone name ("9/13/20 12:26:40 PM" for en_US in UTC). Date tags and last-read times
// of every archive go through here, so the common patterns are rendered without QLocale's format parser (it
// costs microseconds a call); patterns with anything unusual, or locales with their own digits, take
// QLocale::toString and give the same text.
class LocalDateText
{
public:
    // Seconds from 0001-01-01 to 9999-12-31 (UTC) have a text; the null QString outside that range.
    [[nodiscard]] static QString format(qint64 seconds);

    static constexpr qint64 MinSeconds = -62135596800;
    static constexpr qint64 MaxSeconds = 253402300799;

    // The pattern used for `locale`: QLocale's own format notation.
    [[nodiscard]] static QString pattern(const QLocale &locale);
    // Through QLocale::toString alone, for comparison.
    [[nodiscard]] static QString formatSlowly(qint64 seconds, const QLocale &locale);
    // With an explicit locale (the cached rendering of the current locale is per thread).
    [[nodiscard]] static QString format(qint64 seconds, const QLocale &locale);
    // Whether the locale's pattern is rendered without QLocale::toString.
    [[nodiscard]] static bool rendersDirectly(const QLocale &locale);
};

} // namespace Tavrel::Shared::Models
