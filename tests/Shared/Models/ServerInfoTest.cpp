/*
 * Checks how the server's description of itself is decoded: realistic and partial replies, the
 * forms a flag may take, and replies that must be refused. Text is unescaped from HTML, member
 * names match in any letter case, and absent members keep their defaults. The _unauthorized mark
 * is not part of the JSON; ServerInfo::unauthorized() sets it on a record that otherwise holds
 * defaults. The record can be read but not written.
 */
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/ServerInfo.h"

#include <gtest/gtest.h>

using Tavrel::Shared::Models::Version;
using Tavrel::Shared::Models::Main::ServerInfo;
namespace Json = Tavrel::Shared::Json;

namespace {

// The value excluded_namespaces has when the reply does not mention it. The order matters, since
// string lists compare element by element.
const QStringList defaultExcluded{QStringLiteral("source"), QStringLiteral("date_added")};

// For replies that must be readable. After a failure it returns a default ServerInfo, so the
// checks that follow may fail as well; the first message gives the cause.
ServerInfo decode(const char *json)
{
    auto result = Json::read<ServerInfo>(QByteArrayView(json));
    EXPECT_TRUE(result.ok()) << result.error().toStdString() << " in " << json;
    return result.ok() ? result.take() : ServerInfo();
}

} // namespace

TEST(ServerInfoTest, DecodesWhatARealServerSends)
{
    const ServerInfo info = decode(R"({
        "archives_per_page": "100", "cache_last_cleared": "1735689600", "debug_mode": "0",
        "has_password": "1", "motd": "Welcome to &quot;my&quot; library &amp; more",
        "name": "Comics &amp; Scans&#39; shelf", "nofun_mode": "0", "server_resizes_images": "1",
        "server_tracks_progress": "1", "total_pages_read": 4521, "version": "0.9.81-beta",
        "version_desc": "Some description", "version_name": "Unreal Engine",
        "excluded_namespaces": ["source", "artist"], "authenticated_progress": 1})");

    // HTML entities are decoded in name and motd: &amp; becomes & and &#39; becomes an apostrophe.
    EXPECT_EQ(info.name, QStringLiteral("Comics & Scans' shelf"));
    EXPECT_EQ(info.motd, QStringLiteral("Welcome to \"my\" library & more"));
    ASSERT_TRUE(info.version.has_value());
    // The suffix after the numbers is dropped, so "0.9.81-beta" compares equal to 0.9.81.
    EXPECT_EQ(*info.version, Version(0, 9, 81));
    EXPECT_EQ(info.version_name, QStringLiteral("Unreal Engine"));
    EXPECT_EQ(info.version_desc, QStringLiteral("Some description"));
    EXPECT_TRUE(info.has_password);
    EXPECT_FALSE(info.debug_mode);
    EXPECT_FALSE(info.nofun_mode);
    EXPECT_TRUE(info.server_resizes_images);
    EXPECT_TRUE(info.server_tracks_progress);
    EXPECT_EQ(info.archives_per_page, 100);
    EXPECT_EQ(info.cache_last_cleared, 1735689600);
    EXPECT_EQ(info.total_pages_read, 4521);
    EXPECT_EQ(info.excluded_namespaces, (QStringList{QStringLiteral("source"), QStringLiteral("artist")}));
    EXPECT_FALSE(info._unauthorized);
}

TEST(ServerInfoTest, AbsentMembersKeepTheirDefaults)
{
    // Both names are spelled in unusual letter case on purpose, and the count is a bare number
    // where the reply above has a quoted one.
    const ServerInfo info = decode(R"({"NAME": "plain name", "Archives_Per_Page": 100})");
    EXPECT_EQ(info.name, QStringLiteral("plain name"));
    EXPECT_EQ(info.archives_per_page, 100);
    // A missing version is no error and leaves the optional empty, whereas a version that is
    // present but unreadable fails the read.
    EXPECT_FALSE(info.version.has_value());
    EXPECT_TRUE(info.motd.isNull());
    EXPECT_TRUE(info.version_desc.isNull());
    EXPECT_FALSE(info.has_password);
    EXPECT_EQ(info.excluded_namespaces, defaultExcluded);
}

// A list in the reply takes the place of the default one and is not added to it. Order, letter
// case and duplicates are kept, and null gives an empty list instead of bringing the defaults
// back.
TEST(ServerInfoTest, ExcludedNamespacesAreReplacedWhole)
{
    struct Case
    {
        const char *json;
        QStringList expected;
    };
    const Case cases[] = {
        {R"({"excluded_namespaces": []})", {}},
        {R"({"excluded_namespaces": null})", {}},
        {R"({"excluded_namespaces": ["Source"]})", {QStringLiteral("Source")}},
        {R"({"excluded_namespaces": ["date_added", "source", "date_added"]})",
         {QStringLiteral("date_added"), QStringLiteral("source"), QStringLiteral("date_added")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decode(c.json).excluded_namespaces, c.expected);
    }
}

TEST(ServerInfoTest, PasswordFlagInEveryFormTheServerUses)
{
    struct Case
    {
        const char *value;
        bool expected;
    };
    // The number 1 and the word true, quoted or not, mean set. Other text such as "no" or an empty
    // string reads as false and is not an error.
    const Case cases[] = {
        {R"("1")", true},    {"1", true},      {"true", true},      {R"("TRUE")", true},  {R"("true")", true},
        {R"("0")", false},   {"0", false},     {"false", false},    {R"("no")", false},   {R"("")", false},
    };
    for (const Case &c : cases) {
        // The value is pasted in as raw JSON, so the quotes in a row are what makes it a string.
        const QByteArray json = QByteArray(R"({"has_password": )") + c.value + "}";
        SCOPED_TRACE(json.toStdString());
        EXPECT_EQ(decode(json.constData()).has_password, c.expected);
    }
}

TEST(ServerInfoTest, UndecodableReplies)
{
    // Covers versions that are empty, not numeric or not a string, null where a number or flag is
    // needed, wrong types, a top level that is no object, and a text that ends inside a string.
    const char *cases[] = {
        R"({"version": ""})",
        R"({"version": "abc"})",
        R"({"version": 981})",
        R"({"archives_per_page": "many"})",
        R"({"archives_per_page": null})",
        R"({"has_password": null})",
        R"({"name": 5})",
        R"({"excluded_namespaces": "source"})",
        R"(["not", "an", "object"])",
        R"({"name": "cut off)",
    };
    for (const char *json : cases) {
        SCOPED_TRACE(json);
        const auto result = Json::read<ServerInfo>(QByteArrayView(json));
        EXPECT_FALSE(result.ok());
        // A failed read has to come with a message, since decode() and other callers have nothing
        // else to show.
        EXPECT_FALSE(result.error().isEmpty());
    }
}

TEST(ServerInfoTest, UnauthorizedFlagNeverComesFromTheReply)
{
    // Member names otherwise match in any letter case, so both spellings are tried. A reply that
    // could set this mark would make a normal answer look like a refused one.
    const ServerInfo info = decode(R"({"_unauthorized": true, "_UNAUTHORIZED": "1"})");
    EXPECT_FALSE(info._unauthorized);
}

TEST(ServerInfoTest, UnauthorizedPlaceholderHoldsOnlyDefaults)
{
    // Apart from the mark, the record equals what a reply without members would give, including
    // the default excluded namespaces.
    const ServerInfo info = ServerInfo::unauthorized();
    EXPECT_TRUE(info._unauthorized);
    EXPECT_FALSE(info.version.has_value());
    EXPECT_TRUE(info.name.isNull());
    EXPECT_EQ(info.archives_per_page, 0);
    EXPECT_EQ(info.excluded_namespaces, defaultExcluded);
}

TEST(ServerInfoTest, IsNeverWritten)
{
    ServerInfo info;
    info.name = QStringLiteral("shelf");
    // tryWrite() hands back a result that can be asked for success, so the refusal shows up as
    // ok() being false even though the record holds valid data.
    const auto written = Json::tryWrite(info);
    EXPECT_FALSE(written.ok());
}
