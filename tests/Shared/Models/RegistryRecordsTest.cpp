/*
 * Checks the records for plugin registries: a registry itself, the index of plugins and versions
 * it offers, and the results of listing, updating, describing and refreshing. Some tests compare
 * the written text exactly, others decode literal JSON, and the index goes through a full round
 * trip. The main rules are which unset members are left out and which are written as null, how
 * absent differs from null, and that versions are ordered as versions and not as text.
 */
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/RegistriesResult.h"
#include "Shared/Models/Main/RegistryMetadataResult.h"
#include "Shared/Models/Main/RegistryRefreshResult.h"
#include "Shared/Models/Main/RegistryUpdatedResult.h"

#include <gtest/gtest.h>

using namespace Tavrel::Shared::Models::Main;
using Tavrel::Shared::Models::Version;
namespace Json = Tavrel::Shared::Json;

namespace {

// A failed read is reported and replaced by T(), so the test goes on; callers check sizes and
// optionals before going into the value.
template<typename T>
T decode(const QByteArray &json)
{
    auto result = Json::read<T>(json);
    EXPECT_TRUE(result.ok()) << result.error().toStdString() << " in " << json.toStdString();
    return result.ok() ? result.take() : T();
}

} // namespace

// The id, both times, the name and the provider are written even when null or zero. url, ref and
// path are left out while they are null, so a new registry has just five members.
TEST(RegistryRecordsTest, NewRegistryWritesOnlyItsSetMembers)
{
    EXPECT_EQ(Json::write(Registry()),
              QByteArray(R"({"id":null,"created":0,"updated":0,"name":null,"provider":"Github"})"));

    Registry registry;
    registry.id = QStringLiteral("REG_1");
    registry.name = QStringLiteral("Official");
    registry.provider = RegistryProvider::Gitea;
    registry.url = QStringLiteral("https://git.example.org");
    registry.gitRef = QStringLiteral("main");
    // Assigning a null string has the same effect as never setting the path: the member does not
    // appear below.
    registry.path = QString();
    EXPECT_EQ(Json::write(registry), QByteArray(R"({"id":"REG_1","created":0,"updated":0,"name":"Official",)"
                                                R"("provider":"Gitea","url":"https://git.example.org","ref":"main"})"));
}

TEST(RegistryRecordsTest, ReadsRegistries)
{
    // In JSON the git reference is called "ref". The "gitRef" member carries the C++ name and must
    // not override it, so v1 is the result.
    const auto registry = decode<Registry>(
        R"({"id": "REG_1", "created": "1700000000", "name": "Local", "provider": "local", "ref": "v1",
            "gitRef": "ignored", "path": "/srv/plugins"})");
    EXPECT_EQ(registry.created, 1700000000);
    EXPECT_EQ(registry.provider, RegistryProvider::Local);
    EXPECT_EQ(registry.gitRef, QStringLiteral("v1"));
    EXPECT_EQ(registry.path, QStringLiteral("/srv/plugins"));
    EXPECT_TRUE(registry.url.isNull());

    // A provider may be given by number as well as by name.
    EXPECT_EQ(decode<Registry>(R"({"provider": 3})").provider, RegistryProvider::CDN);
    // With no "ref" beside it, "gitRef" is still not used as a substitute.
    EXPECT_TRUE(decode<Registry>(R"({"gitRef": "x"})").gitRef.isNull());
    EXPECT_FALSE(Json::read<Registry>(QByteArrayView(R"({"provider": "bitbucket"})")).ok());

    // Absent and null mean different things here: without the member the optional holds an empty
    // list, whereas an explicit null empties the optional.
    const auto none = decode<RegistriesResult>(R"({"operation": "list", "success": 1})");
    ASSERT_TRUE(none.registries.has_value());
    EXPECT_TRUE(none.registries->isEmpty());
    EXPECT_FALSE(decode<RegistriesResult>(R"({"registries": null})").registries.has_value());
    const auto two = decode<RegistriesResult>(R"({"registries": [{"id": "a"}, {"id": "b", "provider": "CDN"}]})");
    ASSERT_EQ(two.registries->size(), 2);
    EXPECT_EQ(two.registries->at(1).provider, RegistryProvider::CDN);
}

TEST(RegistryRecordsTest, IndexRoundTrip)
{
    // Version 2.10 is listed after 2.5.2 and has a publication time with an offset. The second
    // plugin gives its type as a number and has no versions.
    const QByteArray input = R"({"generated_at": "2024-05-01T10:00:00Z", "version": 1, "plugins": {
        "ehplugin": {"namespace": "ehplugin", "type": "metadata", "versions": {
            "2.5.2": {"artifact": "eh-2.5.2.pm", "author": "Difegue", "description": "d", "name": "E-Hentai",
                      "published_at": "2024-04-01T00:00:00Z", "sha256": "aa", "version": "2.5.2"},
            "2.10": {"artifact": "eh-2.10.pm", "version": "2.10", "published_at": "2024-04-02T00:00:00+02:00"}}},
        "Copy": {"namespace": "Copy", "type": 1, "versions": {}}}})";
    const auto index = decode<RegistryIndex>(input);
    EXPECT_EQ(index.version, 1);
    EXPECT_EQ(index.generated_at, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    ASSERT_EQ(index.plugins.size(), 2);
    // value() returns a copy, and binding it to a const reference keeps that copy alive until the
    // end of the test.
    const RegistryIndexPlugin &eh = index.plugins.value(QStringLiteral("ehplugin"));
    EXPECT_EQ(eh.type, PluginType::Metadata);
    ASSERT_EQ(eh.versions.size(), 2);
    // Keys are ordered number by number, so 2.5.2 comes before 2.10 because 5 is less than 10.
    // Sorted as text, "2.10" would come first and the newest version would be wrong.
    EXPECT_EQ(eh.versions.firstKey(), Version(2, 5, 2));
    EXPECT_EQ(eh.versions.lastKey(), Version(2, 10));
    EXPECT_EQ(eh.versions.value(Version(2, 5, 2)).artifact, QStringLiteral("eh-2.5.2.pm"));
    EXPECT_EQ(index.plugins.value(QStringLiteral("Copy")).type, PluginType::Metadata);

    const QByteArray written = Json::write(index);
    // A version used as a key is written in its plain dotted form, which is what lets the text be
    // read back.
    EXPECT_TRUE(written.contains(R"("versions":{"2.5.2":{"artifact":"eh-2.5.2.pm")")) << written.toStdString();
    EXPECT_TRUE(written.contains(R"("Copy":{"namespace":"Copy","type":"Metadata","versions":{}})"));
    const auto back = decode<RegistryIndex>(written);
    EXPECT_EQ(back.plugins.keys(), index.plugins.keys());
    EXPECT_EQ(back.plugins.value(QStringLiteral("ehplugin")).versions.keys(), eh.versions.keys());
    // QDateTime compares moments, not spellings: 00:00 at +02:00 equals 22:00 UTC the day before,
    // so the check holds whichever offset the written text uses.
    EXPECT_EQ(back.plugins.value(QStringLiteral("ehplugin")).versions.value(Version(2, 10)).published_at,
              eh.versions.value(Version(2, 10)).published_at);
    EXPECT_EQ(back.generated_at, index.generated_at);
}

TEST(RegistryRecordsTest, MalformedIndexes)
{
    // Each error sits at a different depth: a key that is no version, a version member that is
    // none, an unknown plugin type, and dates given as a word or a number. A single one fails the
    // whole index, so no partly filled index is returned.
    const char *cases[] = {
        R"({"plugins": {"p": {"versions": {"latest": {}}}}})",
        R"({"plugins": {"p": {"versions": {"1.0": {"version": "one"}}}}})",
        R"({"plugins": {"p": {"type": "theme"}}})",
        R"({"generated_at": "yesterday"})",
        R"({"plugins": {"p": {"versions": {"1.0": {"published_at": 5}}}}})",
    };
    for (const char *json : cases) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(Json::read<RegistryIndex>(QByteArrayView(json)).ok());
    }
}

TEST(RegistryRecordsTest, ResultsWriteTheirOwnMemberFirst)
{
    RegistryUpdatedResult updated;
    updated.index_cleared = true;
    updated.id = QStringLiteral("REG_1");
    // The record's own member comes first, followed by the id and the members common to results.
    // Flags are written as quoted "1" or "0".
    EXPECT_EQ(Json::write(updated),
              QByteArray(R"({"index_cleared":"1","id":"REG_1","operation":null,"success":"0","error":null})"));
    // Flags are read in more forms than they are written: a bare 1 and the text "true" both count
    // as set.
    const auto read = decode<RegistryUpdatedResult>(R"({"index_cleared": 1, "id": "REG_1", "success": "true"})");
    EXPECT_TRUE(read.index_cleared);
    EXPECT_TRUE(read.success);

    RegistryMetadataResult metadata;
    // An unset registry is written as null here, unlike the url, ref and path of a Registry, which
    // are left out.
    EXPECT_EQ(Json::write(metadata),
              QByteArray(R"({"registry":null,"id":null,"operation":null,"success":"0","error":null})"));
    const auto withRegistry = decode<RegistryMetadataResult>(R"({"registry": {"id": "REG_2", "url": "u"}})");
    ASSERT_TRUE(withRegistry.registry.has_value());
    EXPECT_EQ(withRegistry.registry->url, QStringLiteral("u"));

    const auto refreshed = decode<RegistryRefreshResult>(R"({"index": {"version": 2, "plugins": {}}, "success": 1})");
    ASSERT_TRUE(refreshed.index.has_value());
    EXPECT_EQ(refreshed.index->version, 2);
}
