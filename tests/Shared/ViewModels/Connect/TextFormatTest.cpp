/*
 * Checks the two text helpers with tables of patterns and with values at the edges of a 32-bit
 * integer. Neither needs any state, so inputs and expected texts stand side by side.
 */
#include "Shared/ViewModels/Base/TextFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace Tavrel::Testing {
namespace {

using Shared::ViewModels::TextFormat;

TEST(TextFormat, FillsNumberedPlaceholdersAndLeavesEverythingElseAsWritten)
{
    const QStringList two{QStringLiteral("0.9.9"), QStringLiteral("0.9.10")};
    struct Row
    {
        const char *pattern;
        const char *expected;
    };
    // Doubled braces are no escape: "{{0}}" keeps its outer pair and fills the inner {0}. With two
    // arguments, {2} is the first index out of range and stays as written.
    const Row rows[] = {
        {"Version {0} to {1}", "Version 0.9.9 to 0.9.10"},
        {"{1} before {0}, {0} again", "0.9.10 before 0.9.9, 0.9.9 again"},
        {"0x{0:X}", "0x0.9.9"},                   // the caller applied the format already
        {"{2} has no argument", "{2} has no argument"},
        {"{} {x} {-1} {+0} { 0} {0 }", "{} {x} {-1} {+0} { 0} {0 }"},
        {"an open {0", "an open {0"},
        {"{{0}}", "{0.9.9}"},
        {"no placeholders", "no placeholders"},
        {"", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(TextFormat::format(QString::fromUtf8(row.pattern), two), QString::fromUtf8(row.expected));
    }
    EXPECT_EQ(TextFormat::format(QStringLiteral("{0}"), {}), QStringLiteral("{0}"));
}

TEST(TextFormat, Hex32WritesTheUnsignedValueInUpperCase)
{
    EXPECT_EQ(TextFormat::hex32(-1), QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(TextFormat::hex32(0), QStringLiteral("0"));
    EXPECT_EQ(TextFormat::hex32(0xabc), QStringLiteral("ABC"));
    // The minimum has no positive counterpart in 32 bits, so the bits must be read as unsigned,
    // not negated.
    EXPECT_EQ(TextFormat::hex32(std::numeric_limits<qint32>::min()), QStringLiteral("80000000"));
}

} // namespace
} // namespace Tavrel::Testing
