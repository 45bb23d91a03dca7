/*
 * Checks a converter that reads a JSON value as a flag and writes the flag back as a JSON literal.
 * Text counts as true only for two words, other text and null read as false, and numbers and
 * containers fail the read.
 */
#include "tests/Shared/Converters/ConverterTestSupport.h"

#include "Shared/Converters/ArchiveNewConverter.h"

#include <gtest/gtest.h>

using namespace Tavrel::Testing;
using Tavrel::Shared::Converters::ArchiveNewConverter;

TEST(ArchiveNewConverterTest, ReadsBooleansTextsAndNull)
{
    struct Case
    {
        const char *json;
        bool expected;
    };
    // The words block and true are matched without regard to letter case.
    const Case cases[] = {
        {"true", true},         {"false", false},        {"null", false},     {R"("Block")", true},
        {R"("block")", true},   {R"("TRUE")", true},     {R"("true")", true}, {R"("none")", false},
        {R"("None")", false},   {R"("false")", false},   {R"("1")", false},   {R"("")", false},
        {R"("yes")", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto read = convert<ArchiveNewConverter, bool>(c.json);
        ASSERT_TRUE(read.value.has_value()) << read.error.toStdString();
        EXPECT_EQ(*read.value, c.expected);
    }
}

TEST(ArchiveNewConverterTest, RefusesNumbersAndContainers)
{
    // The number 1 is refused, while the text "1" above reads as false.
    for (const char *json : {"1", "0", "1.5", "[]", "{}"}) {
        SCOPED_TRACE(json);
        EXPECT_FALSE((convert<ArchiveNewConverter, bool>(json)).value.has_value());
    }
}

TEST(ArchiveNewConverterTest, WritesALiteral)
{
    EXPECT_EQ(convertBack<ArchiveNewConverter>(true), QByteArray("true"));
    EXPECT_EQ(convertBack<ArchiveNewConverter>(false), QByteArray("false"));
}
