/*
 * Checks a converter that reads a flag from JSON text, whole numbers or literals and writes it as
 * the text "1" or "0". The last test runs it on a member of a reply type through Json::write and
 * Json::read, where a refused flag fails the whole reply.
 */
#include "tests/Shared/Converters/ConverterTestSupport.h"

#include "Shared/Converters/BoolConverter.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/GenericApiResult.h"

#include <gtest/gtest.h>

using namespace Tavrel::Testing;
using Tavrel::Shared::Converters::BoolConverter;
using Tavrel::Shared::Models::Main::GenericApiResult;
namespace Json = Tavrel::Shared::Json;

TEST(BoolConverterTest, ReadsTheServersFormsOfAFlag)
{
    struct Case
    {
        const char *json;
        bool expected;
    };
    // Text is true only as 1 or as true in any letter case, with no trimming: " 1 " is false, and
    // so is "2". A number is true unless it is zero, so 2 and -1 are true and -0 is false.
    const Case cases[] = {
        {"true", true},     {"false", false},  {R"("1")", true},   {R"("true")", true}, {R"("TRUE")", true},
        {R"("True")", true}, {R"("0")", false}, {R"("2")", false},  {R"("yes")", false}, {R"("no")", false},
        {R"("")", false},   {R"(" 1 ")", false}, {R"("false")", false}, {"1", true},     {"2", true},
        {"-1", true},       {"0", false},      {"-0", false},      {"9223372036854775807", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto read = convert<BoolConverter, bool>(c.json);
        ASSERT_TRUE(read.value.has_value()) << read.error.toStdString();
        EXPECT_EQ(*read.value, c.expected);
    }
}

TEST(BoolConverterTest, RefusesWhatIsNoFlag)
{
    // 1.0 and 1e2 are whole in value but not in form, and 18446744073709551615 lies above the
    // signed 64-bit maximum of 9223372036854775807.
    for (const char *json : {"1.5", "1.0", "1e2", "18446744073709551615", "null", "[]", "{}", "[1]"}) {
        SCOPED_TRACE(json);
        const auto read = convert<BoolConverter, bool>(json);
        EXPECT_FALSE(read.value.has_value());
        EXPECT_FALSE(read.error.isEmpty());
    }
}

TEST(BoolConverterTest, WritesTextAndReadsItBack)
{
    EXPECT_EQ((convertBack<BoolConverter>(true)), QByteArray(R"("1")"));
    EXPECT_EQ(convertBack<BoolConverter>(false), QByteArray(R"("0")"));

    GenericApiResult result;
    result.operation = QStringLiteral("delete_archive");
    result.success = true;
    const QByteArray text = Json::write(result);
    EXPECT_EQ(text, QByteArray(R"({"operation":"delete_archive","success":"1","error":null})"));
    auto back = Json::read<GenericApiResult>(text);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back->success);

    // A null flag fails the whole reply.
    EXPECT_EQ(Json::read<GenericApiResult>(QByteArrayView(R"({"success": null})")).error(),
              QStringLiteral("$.success: expected a boolean, got null"));
}
