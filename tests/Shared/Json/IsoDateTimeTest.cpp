/*
 * Checks IsoDateTime in both directions: which texts parse() takes, which it refuses by giving no
 * value, and what format() writes. The tables give each text beside the moment it stands for, and
 * the last test sends values through format() and parse() and expects the same moment back.
 * Comparing two QDateTime values compares moments and not zones, so the kind of zone is checked
 * separately.
 */
#include "Shared/Json/IsoDateTime.h"

#include <gtest/gtest.h>

using Tavrel::Shared::Json::IsoDateTime;

namespace {

// Parts left out are zero, so utc(1, 1, 1) is midnight on the first day of year 1.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

TEST(IsoDateTimeTest, ParsesTheAcceptedForms)
{
    struct Case
    {
        const char *text;
        QDateTime expected;
        Qt::TimeSpec zone;
    };
    // No zone means local time, Z means UTC, and an offset is kept as one: 14:26:40 at +02:00 and
    // 09:56:40 at -02:30 are both 12:26:40 UTC. Fractions go down to the millisecond: .5 is 500 ms
    // and .1234567 is 123 ms.
    const Case cases[] = {
        {"2020-09-13", QDateTime(QDate(2020, 9, 13), QTime(0, 0), Qt::LocalTime), Qt::LocalTime},
        {"2020-09-13T12:26", QDateTime(QDate(2020, 9, 13), QTime(12, 26), Qt::LocalTime), Qt::LocalTime},
        {"2020-09-13T12:26:40", QDateTime(QDate(2020, 9, 13), QTime(12, 26, 40), Qt::LocalTime), Qt::LocalTime},
        {"2020-09-13T12:26:40Z", utc(2020, 9, 13, 12, 26, 40), Qt::UTC},
        {"2020-09-13T12:26Z", utc(2020, 9, 13, 12, 26), Qt::UTC},
        {"2020-09-13T12:26:40.5Z", utc(2020, 9, 13, 12, 26, 40, 500), Qt::UTC},
        {"2020-09-13T12:26:40.1234567Z", utc(2020, 9, 13, 12, 26, 40, 123), Qt::UTC},
        {"2020-09-13T14:26:40+02:00", utc(2020, 9, 13, 12, 26, 40), Qt::OffsetFromUTC},
        {"2020-09-13T09:56:40-02:30", utc(2020, 9, 13, 12, 26, 40), Qt::OffsetFromUTC},
        {"2020-09-13T13:26:40+01", utc(2020, 9, 13, 12, 26, 40), Qt::OffsetFromUTC},
        {"2024-02-29T23:59:59.999Z", utc(2024, 2, 29, 23, 59, 59, 999), Qt::UTC},
        {"0001-01-01T00:00:00Z", utc(1, 1, 1), Qt::UTC},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = IsoDateTime::parse(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.expected);
        // Needed beside the comparison above, which would also hold if the right moment came back
        // in the wrong zone.
        EXPECT_EQ(parsed->timeSpec(), c.zone);
    }
}

TEST(IsoDateTimeTest, RefusesEverythingElse)
{
    // Near misses: missing digits, lower-case t and z, 29 February in a common year, hour 24,
    // second 60, an hour without minutes, seventeen fraction digits, an offset of fifteen hours, a
    // zone on a bare date, and blanks or text around a good value.
    for (const char *text : {"", "2020", "2020-09", "2020-9-13", "20200913", "2020-09-13 12:26:40",
                             "2020-09-13t12:26:40", "2020-09-13T12:26:40z", "2020-13-01", "2021-02-29",
                             "2020-09-13T24:00:00", "2020-09-13T12:60", "2020-09-13T12:26:60", "2020-09-13T12",
                             "2020-09-13T12:26:40.", "2020-09-13T12:26:40.12345678901234567Z",
                             "2020-09-13T12:26:40+2", "2020-09-13T12:26:40+15:00", "2020-09-13T12:26:40+01:60",
                             "2020-09-13Z", " 2020-09-13", "2020-09-13 ", "0000-01-01", "1600000000", "today",
                             "2020-09-13T12:26:40Zjunk"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(IsoDateTime::parse(text).has_value());
    }
}

TEST(IsoDateTimeTest, FormatsWithTheZoneAndRoundTrips)
{
    // Fractions appear when there are any, without zeros at the end but with those in front: 0 ms
    // gives nothing, 500 ms gives .5 and 7 ms gives .007.
    EXPECT_EQ(IsoDateTime::format(utc(2020, 9, 13, 12, 26, 40)), QByteArray("2020-09-13T12:26:40Z"));
    EXPECT_EQ(IsoDateTime::format(utc(2020, 9, 13, 12, 26, 40, 500)), QByteArray("2020-09-13T12:26:40.5Z"));
    EXPECT_EQ(IsoDateTime::format(utc(2020, 9, 13, 12, 26, 40, 7)), QByteArray("2020-09-13T12:26:40.007Z"));
    // -4 × 3600 - 1800 = -16200 seconds, written as -04:30.
    EXPECT_EQ(IsoDateTime::format(QDateTime(QDate(2020, 9, 13), QTime(8, 0), Qt::OffsetFromUTC, -4 * 3600 - 1800)),
              QByteArray("2020-09-13T08:00:00-04:30"));
    // The test environment runs in UTC; a local time carries its offset.
    EXPECT_EQ(IsoDateTime::format(QDateTime(QDate(2020, 9, 13), QTime(8, 0), Qt::LocalTime)),
              QByteArray("2020-09-13T08:00:00+00:00"));

    for (const QDateTime &value : {utc(2021, 2, 3, 4, 5, 6, 70), utc(1999, 12, 31, 23, 59, 59, 999),
                                   QDateTime(QDate(2020, 1, 1), QTime(1, 2, 3), Qt::OffsetFromUTC, 5 * 3600),
                                   QDateTime(QDate(2020, 1, 1), QTime(1, 2, 3), Qt::LocalTime)}) {
        SCOPED_TRACE(IsoDateTime::format(value).toStdString());
        const auto back = IsoDateTime::parse(IsoDateTime::format(value));
        ASSERT_TRUE(back.has_value());
        // The local value is written with an offset and so comes back as an offset time; it is
        // still equal because the moment is the same.
        EXPECT_EQ(*back, value);
    }
}
