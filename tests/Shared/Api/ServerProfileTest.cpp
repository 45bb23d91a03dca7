/*
 * Unit tests for server profiles, bookmarks, the settings service and two small string helpers.
 * They build the objects in memory and compare what their members return; tables of cases run in a
 * loop, with a trace naming the entry that failed. The profile tests cover identity by uid, values
 * derived from the address and the API key, change signals and the exact JSON text. One test fills
 * the global service container and must reset it before it ends. The settings tests share a memory
 * store with the service, so they can see what was stored.
 */
#include "Shared/Extensions/OrderExtensions.h"
#include "Shared/Extensions/StringExtensions.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "tests/Shared/Support/MemorySettingsStore.h"
#include "tests/Support/Async.h"

#include <QHash>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Extensions;
using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Models::Main;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;

namespace {

TEST(ServerProfileTest, NewProfileStartsAtTheCurrentVersionWithAFreshUid)
{
    // Both profiles get the same arguments, so the generated uid is what makes them unequal below.
    const ServerProfile a(QStringLiteral("Home"), QStringLiteral("http://nas.local:3000/"), QStringLiteral("k"), true);
    const ServerProfile b(QStringLiteral("Home"), QStringLiteral("http://nas.local:3000/"), QStringLiteral("k"), true);
    EXPECT_EQ(a.version(), 2);
    // 32 hex digits and four hyphens; a form with braces would have 38 characters.
    EXPECT_EQ(a.uid().size(), 36);
    EXPECT_EQ(a.uid(), a.uid().toLower());
    EXPECT_NE(a.uid(), b.uid());
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.cacheTimestamp(), -1);
    EXPECT_TRUE(a.bookmarks().isEmpty());
    EXPECT_TRUE(a.integration());
    EXPECT_FALSE(a.synchronizeBookmarks());
    EXPECT_EQ(a.toString(), QStringLiteral("Home"));

    // The default constructor makes no uid and leaves the stamp at 0, while the full constructor
    // sets it to -1. The two must not be confused: members absent from a file keep the default
    // constructor's values.
    const ServerProfile empty;
    EXPECT_EQ(empty.version(), 0);
    EXPECT_TRUE(empty.uid().isEmpty());
    EXPECT_EQ(empty.cacheTimestamp(), 0);
}

TEST(ServerProfileTest, IdentityIsTheUid)
{
    ServerProfile a(QStringLiteral("One"), QStringLiteral("http://a/"), QString(), false);
    ServerProfile b(QStringLiteral("Two"), QStringLiteral("http://b/"), QStringLiteral("key"), true);
    // Name, address, key and integration flag still differ, so equality can come from the uid
    // alone. The hashes must then agree too, or equal profiles would land in different buckets of
    // a hash table.
    b.setUid(a.uid());
    EXPECT_TRUE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));
}

TEST(ServerProfileTest, DerivedAddressMembers)
{
    struct Case
    {
        const char *address;
        bool localHost;
        const char *browser;
    };
    const Case cases[] = {
        {"http://127.0.0.1:3000///", true, "http://127.0.0.1:3000"},
        {"http://localhost:3000/lrr/", true, "http://localhost:3000/lrr"},
        {"http://LOCALHOST:3000/", false, "http://LOCALHOST:3000"},
        {"https://nas.local", false, "https://nas.local"},
        {"http://10.0.0.2/", false, "http://10.0.0.2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        const ServerProfile profile(QStringLiteral("p"), QString::fromUtf8(c.address), QString(), false);
        EXPECT_EQ(profile.isLocalHost(), c.localHost);
        EXPECT_EQ(profile.serverAddressBrowser(), QString::fromUtf8(c.browser));
    }
}

TEST(ServerProfileTest, HasApiKeyAsksTheConnectedServerOnlyWithoutAKey)
{
    ServerInfo protectedServer;
    protectedServer.has_password = true;
    ServerInfo openServer;
    openServer.has_password = false;

    const ServerProfile keyed(QStringLiteral("k"), QStringLiteral("http://a/"), QStringLiteral("key"), false);
    const ServerProfile keyless(QStringLiteral("n"), QStringLiteral("http://a/"), QString(), false);
    // A key of its own settles the answer, even with no server information. Without one the server
    // decides: none gives false, one with a password gives false, and one without a password gives
    // true.
    EXPECT_TRUE(keyed.hasApiKey(nullptr));
    EXPECT_TRUE(keyed.hasApiKey(&protectedServer));
    EXPECT_FALSE(keyless.hasApiKey(nullptr));
    EXPECT_FALSE(keyless.hasApiKey(&protectedServer));
    EXPECT_TRUE(keyless.hasApiKey(&openServer));
}

TEST(ServerProfileTest, HasApiKeyReadsTheApiServiceOfTheContainerOnEveryRead)
{
    const ServerProfile keyless(QStringLiteral("n"), QStringLiteral("http://a/"), QString(), false);
    EXPECT_FALSE(keyless.hasApiKey()); // no container yet

    Service::buildServices([](ServiceCollection &services) {
        services.addSingleton<SettingsService, SettingsService, ISettingsStorageService, IFilesService,
                              PlatformService>();
        services.addSingleton<ApiService, ApiService, SettingsService>();
    });
    const auto api = Service::resolve<ApiService>();
    // The profile was made before the container and is not rebuilt, so each change of answer from
    // here on shows that nothing is remembered between reads.
    EXPECT_FALSE(keyless.hasApiKey()); // connected to nothing yet

    ServerInfo info;
    info.has_password = false;
    api->setServerInfo(info);
    EXPECT_TRUE(keyless.hasApiKey());
    info.has_password = true;
    api->setServerInfo(info);
    EXPECT_FALSE(keyless.hasApiKey());
    // The container outlives this test. Left in place, it would break any test that expects none,
    // as the first check above does.
    Service::resetForTesting();
}

TEST(ServerProfileTest, SynchronizeBookmarksNotifiesOnlyWhenItChanges)
{
    ServerProfile profile(QStringLiteral("p"), QStringLiteral("http://a/"), QString(), false);
    // The spies have to be connected before the first setter, since they count only what is
    // emitted after that.
    QSignalSpy sync(&profile, &ServerProfile::synchronizeBookmarksChanged);
    QSignalSpy changed(&profile, &ServerProfile::changed);
    profile.setSynchronizeBookmarks(true);
    // Setting the same value again emits nothing, which keeps the count at 1.
    profile.setSynchronizeBookmarks(true);
    // Neither this setter nor the one for bookmarks emits changed(); that signal waits for
    // notifyChanged(), so several edits can be announced once.
    profile.setName(QStringLiteral("quiet"));
    EXPECT_EQ(sync.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    profile.notifyChanged();
    EXPECT_EQ(changed.count(), 1);
}

TEST(ServerProfileTest, FileFormatKeepsMemberOrderAndReadsNamesWithoutCase)
{
    ServerProfile profile(QStringLiteral("Home"), QStringLiteral("http://nas/"), QStringLiteral("key"), false);
    // A fixed uid replaces the random one so that the written text can be compared byte for byte.
    profile.setUid(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // The null entry is dropped by the setter: two go in, one is kept, and no null reaches the
    // file.
    profile.setBookmarks({std::make_shared<BookmarkedArchive>(QStringLiteral("abc"), 3, 20), nullptr});
    profile.setSynchronizeBookmarks(true);
    EXPECT_EQ(profile.bookmarks().size(), 1);

    const QByteArray json = Json::write(profile);
    // Order and spelling are both part of the format, including the leading underscore of the last
    // member and a stamp of -1 written as it is.
    EXPECT_EQ(json, QByteArrayLiteral(
                        "{\"version\":2,\"uid\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"name\":\"Home\","
                        "\"serverAddress\":\"http://nas/\",\"serverApiKey\":\"key\","
                        "\"bookmarks\":[{\"archiveID\":\"abc\",\"page\":3,\"totalPages\":20}],"
                        "\"acceptedDisclaimer\":false,\"markedAsNonDuplicated\":[],\"cacheTimestamp\":-1,"
                        "\"integration\":false,\"_synchronizeBookmarks\":true}"));

    // Names in other letter case, numbers given as text, a null bookmark, an unknown member and
    // several missing ones. All of it has to load: "version":"1" becomes 1 and "page":"4" becomes
    // 4.
    const QByteArray file = QByteArrayLiteral(
        "[{\"Uid\":\"u-1\",\"NAME\":\"Old\",\"serveraddress\":\"http://old/\",\"version\":\"1\","
        "\"bookmarks\":[{\"archiveId\":\"x\",\"page\":\"4\",\"totalPages\":9},null],"
        "\"markedAsNonDuplicated\":[{\"left\":\"a\",\"right\":\"b\"}],\"unknown\":{}}]");
    const Json::Result<QList<std::shared_ptr<ServerProfile>>> read =
        Json::read<QList<std::shared_ptr<ServerProfile>>>(file);
    // Stops the test here on failure, because the lines below dereference the result.
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    ASSERT_EQ(read->size(), 1);
    const ServerProfile &old = *read->first();
    EXPECT_EQ(old.uid(), QStringLiteral("u-1"));
    EXPECT_EQ(old.name(), QStringLiteral("Old"));
    EXPECT_EQ(old.serverAddress(), QStringLiteral("http://old/"));
    // Reading keeps the version found in the file and does not raise it to the 2 of a new profile.
    EXPECT_EQ(old.version(), 1);
    ASSERT_EQ(old.bookmarks().size(), 1);
    EXPECT_EQ(old.bookmarks().first()->archiveID, QStringLiteral("x"));
    EXPECT_EQ(old.bookmarks().first()->page, 4);
    // The file has no stamp, so this is the default 0 and not the -1 of a newly made profile.
    EXPECT_EQ(old.cacheTimestamp(), 0);
    ASSERT_EQ(old.markedAsNonDuplicated().size(), 1);
    // The file holds a on the left and b on the right. The swapped pair still compares equal, so
    // the order within a pair carries no meaning.
    EXPECT_EQ(old.markedAsNonDuplicated().first(), (ArchiveHit{QStringLiteral("b"), QStringLiteral("a")}));
}

TEST(BookmarkedArchiveTest, EqualityAndDerivedMembers)
{
    const BookmarkedArchive a(QStringLiteral("id"), 0, 10);
    // Same id but another page and page count: like profiles, bookmarks are equal by id alone.
    const BookmarkedArchive b(QStringLiteral("id"), 7, 12);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_FALSE(a == BookmarkedArchive(QStringLiteral("other"), 0, 10));
    // Pages are stored from zero and displayed from one, so stored page 7 is shown as 8.
    EXPECT_EQ(b.bookmarkProgressDisplay(), 8);
    EXPECT_TRUE(a.bookmarked());
    // Page 0 of 0 is still a bookmark; the absence of one is expressed by notBookmarked(), not by
    // zeros.
    EXPECT_TRUE(BookmarkedArchive(QStringLiteral("id"), 0, 0).bookmarked());
    EXPECT_FALSE(BookmarkedArchive::notBookmarked().bookmarked());
}

TEST(BookmarkedArchiveTest, ViewsReadItsMembersByName)
{
    const BookmarkedArchive bookmark(QStringLiteral("id"), 0, 12);
    const QMetaObject &meta = BookmarkedArchive::staticMetaObject;
    // Looks the property up by its text at run time. A renamed property would not stop the build
    // of code that reads it this way, so the names are pinned here.
    const auto read
        = [&](const char* name) { return meta.property(meta.indexOfProperty(name)).readOnGadget(&bookmark); };
    EXPECT_EQ(read("bookmarkProgressDisplay"), QVariant(1));
    EXPECT_EQ(read("archiveID"), QVariant(QStringLiteral("id")));
    EXPECT_EQ(read("bookmarked"), QVariant(true));
}

TEST(ServerProfileTest, OnlyTheCanonicalFormOfAUidNamesFiles)
{
    struct Case
    {
        const char *uid;
        bool canonical;
    };
    // Accepted are 36 characters: lower case hex digits in groups of 8, 4, 4, 4 and 12 with
    // hyphens between them. The rejected rows each break that: upper case, braces, no hyphens, one
    // digit short or over, an underscore, the letter g, a path and nothing at all.
    const Case cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
        {"00000000-0000-0000-0000-000000000000", true},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", false},
        {"{0f8fad5b-d9cb-469f-a165-70867728950e}", false},
        {"0f8fad5bd9cb469fa16570867728950e", false},
        {"0f8fad5b-d9cb-469f-a165-70867728950", false},
        {"0f8fad5b-d9cb-469f-a165-70867728950e0", false},
        {"0f8fad5b-d9cb-469f-a165_70867728950e", false},
        {"0f8fad5g-d9cb-469f-a165-70867728950e", false},
        {"../../../../../../../../../../../.ssh", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uid);
        EXPECT_EQ(ServerProfile::isCanonicalUid(QString::fromLatin1(c.uid)), c.canonical);
    }
    // Fresh uids are random, so a single draw could pass by luck; twenty make a wrong letter case
    // or shape likely to show.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(ServerProfile::isCanonicalUid(ServerProfile::newUid()));
}

TEST(SettingsServiceTest, SettingTheProfileStoresItsUidAndNotifiesOnlyForAnotherProfile)
{
    auto store = std::make_shared<MemorySettingsStore>();
    // The store is shared with the test, which reads its map directly. The other two services are
    // null because the calls made here do without them.
    SettingsService settings(store, nullptr, nullptr);
    QSignalSpy changed(&settings, &SettingsService::profileChanged);
    EXPECT_EQ(settings.profile(), nullptr);

    auto home = std::make_shared<ServerProfile>(QStringLiteral("Home"), QStringLiteral("http://a/"), QString(), false);
    settings.setProfile(home);
    EXPECT_EQ(settings.profile(), home);
    EXPECT_EQ(store->local.value(QStringLiteral("ProfileUID")).toString(), home->uid());
    EXPECT_EQ(changed.count(), 1);

    // Another object of the same profile is no change.
    auto sameUid = std::make_shared<ServerProfile>();
    sameUid->setUid(home->uid());
    settings.setProfile(sameUid);
    EXPECT_EQ(changed.count(), 1);
    // The first object stays in place, so holders of it keep seeing the current profile.
    EXPECT_EQ(settings.profile(), home);

    // None leaves the stored UID for the next start.
    settings.setProfile(nullptr);
    EXPECT_EQ(settings.profile(), nullptr);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(store->local.value(QStringLiteral("ProfileUID")).toString(), home->uid());
}

TEST(SettingsServiceTest, InitFindsNoProfileForAStoredUidThatNoProfileHas)
{
    auto store = std::make_shared<MemorySettingsStore>();
    store->local.insert(QStringLiteral("ProfileUID"), QStringLiteral("removed-profile"));
    SettingsService settings(store, nullptr, nullptr);
    // init() is a coroutine and has to run to its end before the profile is looked at.
    runTask(settings.init());
    EXPECT_EQ(settings.profile(), nullptr);
}

TEST(OrderExtensionsTest, ServerNamesOfSortOrders)
{
    EXPECT_EQ(OrderExtensions::string(Order::Ascending), QStringLiteral("asc"));
    EXPECT_EQ(OrderExtensions::string(Order::Descending), QStringLiteral("desc"));
    // A number that matches neither order gives an empty string instead of failing.
    EXPECT_EQ(OrderExtensions::string(static_cast<Order>(2)), QStringLiteral(""));
    EXPECT_EQ(OrderExtensions::string(static_cast<Order>(-1)), QStringLiteral(""));
}

TEST(StringExtensionsTest, UpperFirstLetter)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    // Only the first character changes, by Unicode rules: é becomes É, and ß becomes SS, which
    // makes the result one character longer than the input. Digits and letters already in upper
    // case stay as they are.
    const Case cases[] = {
        {"artist", "Artist"}, {"", ""},          {"a", "A"},           {"élan vital", "Élan vital"},
        {"Already", "Already"}, {"1st place", "1st place"}, {"date_added", "Date_added"}, {"ßtraße", "SStraße"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(StringExtensions::upperFirstLetter(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
    // Qt tells a null string from an empty one; a null input must come back as an empty, non-null
    // string.
    EXPECT_FALSE(StringExtensions::upperFirstLetter(QString()).isNull());
}

} // namespace
