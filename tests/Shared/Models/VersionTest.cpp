/*
 * Pins down how versions of two to four parts are parsed, compared and printed. An absent part is
 * not the same as zero, and this runs through all three: 1.2 and 1.2.0 print differently, compare
 * unequal and stay two entries in a set.
 */
#include "Shared/Models/Version.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

using Tavrel::Shared::Models::Version;

TEST(VersionTest, ParsesTwoToFourDottedNumbersStrictly)
{
    struct Case
    {
        const char *text;
        std::optional<Version> expected;
    };
    // 2147483647 is the largest 32-bit value and still parses; one more is refused, not wrapped.
    // Leading zeros carry no meaning, so 01.002 equals 1.2. Signs, spaces and suffixes make the
    // whole text invalid.
    const Case cases[] = {
        {"0.9.81", Version(0, 9, 81)},
        {"1.2", Version(1, 2)},
        {"1.2.3.4", Version(1, 2, 3, 4)},
        {"01.002", Version(1, 2)},
        {"2147483647.2147483647", Version(2147483647, 2147483647)},
        {"", std::nullopt},
        {"1", std::nullopt},
        {"1.", std::nullopt},
        {".1", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2-beta", std::nullopt},
        {"v1.2", std::nullopt},
        {" 1.2", std::nullopt},
        {"1.2 ", std::nullopt},
        {"+1.2", std::nullopt},
        {"-1.2", std::nullopt},
        {"1.2147483648", std::nullopt},
        {"99999999999999999999.1", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The same text goes through the UTF-16 and the Latin-1 form of parse, which must agree on
        // each case.
        EXPECT_EQ(Version::parse(QString::fromLatin1(c.text)), c.expected);
        EXPECT_EQ(Version::parse(QLatin1StringView(c.text)), c.expected);
    }
    // These characters are digits in Unicode, so a parser that asks for any digit would accept
    // them; only 0 to 9 count.
    EXPECT_FALSE(Version::parse(QStringLiteral("١.٢")).has_value());
}

TEST(VersionTest, ComparesPartByPartWithAbsentPartsLowest)
{
    // The list rises strictly, so comparing each element with each other one reduces to comparing
    // indexes. 0.9.9 stands before 0.9.10 because parts compare as numbers, and 0.9 before 0.9.0
    // because an absent part is lower than 0.
    const Version ordered[] = {Version(0, 9),        Version(0, 9, 0),      Version(0, 9, 9),
                               Version(0, 9, 10),    Version(0, 9, 40),     Version(0, 9, 40, 0),
                               Version(0, 9, 40, 1), Version(0, 9, 81),     Version(1, 0),
                               Version(1, 0, 0, 0),  Version(10, 0)};
    for (size_t i = 0; i < std::size(ordered); ++i) {
        for (size_t j = 0; j < std::size(ordered); ++j) {
            SCOPED_TRACE(ordered[i].toString().toStdString() + " vs " + ordered[j].toString().toStdString());
            EXPECT_EQ(ordered[i] < ordered[j], i < j);
            EXPECT_EQ(ordered[i] == ordered[j], i == j);
        }
    }
    EXPECT_EQ(Version(0, 9, 81), *Version::parse(QStringLiteral("0.9.81")));
}

TEST(VersionTest, TextFormHasAsManyPartsAsTheVersion)
{
    EXPECT_EQ(Version(0, 9, 81).toString(), QStringLiteral("0.9.81"));
    EXPECT_EQ(Version(1, 2).toString(), QStringLiteral("1.2"));
    EXPECT_EQ(Version(1, 2, 3, 4).toString(), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(Version().toString(), QStringLiteral("0.0"));
    EXPECT_EQ(Version(1, 2).build(), -1);
    EXPECT_EQ(Version(1, 2, 3).revision(), -1);
    EXPECT_EQ(Version(1, 2, 3, 4).revision(), 4);
    // A negative part given to the constructor reads back as 0.
    EXPECT_EQ(Version(-1, 2).major(), 0);

    const QSet<Version> set{Version(1, 2), Version(1, 2, 0), Version(1, 2)};
    EXPECT_EQ(set.size(), 2);
    EXPECT_NE(qHash(Version(1, 2)), qHash(Version(1, 2, 0)));
}
