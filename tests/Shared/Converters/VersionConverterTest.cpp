/*
 * Checks a converter that reads a version from the leading numbers of a text and writes it back as
 * text. Two to four numbers give a version, five fail the read, and six or more give an empty
 * optional without an error. Some tests also run the converter inside a field table, to show what
 * becomes of the rest of the reply.
 */
#include "tests/Shared/Converters/ConverterTestSupport.h"

#include "Shared/Converters/VersionConverter.h"
#include "Shared/Json/Json.h"

#include <gtest/gtest.h>

using namespace Tavrel::Testing;
using Tavrel::Shared::Converters::VersionConverter;
using Tavrel::Shared::Models::Version;
namespace Json = Tavrel::Shared::Json;

namespace {

using MaybeVersion = std::optional<Version>;

// The plain member after the version lets a test see that reading went on past it.
struct Reply
{
    MaybeVersion version;
    QString name;

    static const Json::Fields<Reply> &jsonFields()
    {
        static const Json::Fields<Reply> fields{
            Json::field("version", &Reply::version, VersionConverter{}),
            Json::field("name", &Reply::name),
        };
        return fields;
    }
};

} // namespace

TEST(VersionConverterTest, TakesTheLeadingNumbersOfTheText)
{
    struct Case
    {
        const char *json;
        Version expected;
    };
    // Reading stops where the numbers end: "0.9.81-rc1" gives 0.9.81, and the dot before "-beta"
    // is dropped. Leading zeros do not count, so "007.01" is 7.1, and a number may be as large as
    // 2147483647.
    const Case cases[] = {
        {R"("0.9.81")", Version(0, 9, 81)},
        {R"("v0.9.9")", Version(0, 9, 9)},
        {R"("V1.2")", Version(1, 2)},
        {R"("0.9.81-beta")", Version(0, 9, 81)},
        // A suffix never lends its digits to the version.
        {R"("0.9.81-rc1")", Version(0, 9, 81)},
        {R"("0.9.81-rc.2")", Version(0, 9, 81)},
        {R"("0.9.81|beta")", Version(0, 9, 81)},
        {R"x("0.9.81 (nightly 2024)")x", Version(0, 9, 81)},
        {R"("0.9.81.-beta")", Version(0, 9, 81)},
        {R"("1.2.3.4")", Version(1, 2, 3, 4)},
        {R"("1.2.3.4-5")", Version(1, 2, 3, 4)},
        {R"("007.01")", Version(7, 1)},
        {R"("2147483647.0")", Version(2147483647, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        // The outer optional tells whether the read worked, the inner one whether there is a
        // version.
        const auto read = convert<VersionConverter, MaybeVersion>(c.json);
        ASSERT_TRUE(read.value.has_value()) << read.error.toStdString();
        EXPECT_EQ(*read.value, c.expected);
    }
}

TEST(VersionConverterTest, SixNumbersOrMoreAreNoVersionAndTheReadGoesOn)
{
    for (const char *text : {"1.2.3.4.5.6", "1.2.3.4.5.6.7", "1.2.3.4.5.6-beta"}) {
        SCOPED_TRACE(text);
        auto reply = Json::read<Reply>(QByteArray("{\"version\": \"") + text + "\", \"name\": \"n\"}");
        ASSERT_TRUE(reply.ok()) << reply.error().toStdString();
        EXPECT_FALSE(reply->version.has_value());
        EXPECT_EQ(reply->name, QStringLiteral("n"));
    }
    auto empty = Json::read<Reply>(QByteArrayView(R"({"version": null})"));
    ASSERT_TRUE(empty.ok());
    EXPECT_FALSE(empty->version.has_value());
}

TEST(VersionConverterTest, JunkFailsTheRead)
{
    // Five numbers sit between a version and "no version": refused, as are texts that start without a number.
    for (const char *json : {R"("")", R"("1")", R"("1..2")", R"("1.2.3.4.5")", R"("v")", R"("beta-0.9.81")",
                             R"(" 0.9.81")", R"(".9.81")", R"("2147483648.0")", R"("\u0661.\u0662")", "0.9", "1",
                             "true", "[]", "{}"}) {
        SCOPED_TRACE(json);
        const auto read = convert<VersionConverter, MaybeVersion>(json);
        EXPECT_FALSE(read.value.has_value());
        EXPECT_FALSE(read.error.isEmpty());
        EXPECT_TRUE(Json::read<Reply>(QByteArray("{\"version\": ") + json + "}").failed());
    }
}

TEST(VersionConverterTest, WritesTheVersionAsText)
{
    // convertBack deduces its type from the argument, so the version is wrapped to reach the
    // converter as the optional that the member holds.
    EXPECT_EQ(convertBack<VersionConverter>(MaybeVersion(Version(0, 9, 81))), QByteArray(R"("0.9.81")"));
    EXPECT_EQ(convertBack<VersionConverter>(MaybeVersion(Version(1, 2))), QByteArray(R"("1.2")"));
    EXPECT_EQ(convertBack<VersionConverter>(MaybeVersion()), QByteArray("null"));

    Reply reply;
    reply.version = Version(0, 9, 40, 1);
    auto back = Json::read<Reply>(Json::write(reply));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->version, Version(0, 9, 40, 1));
}
