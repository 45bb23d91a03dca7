/*
 * Checks how the settings service loads, repairs and rewrites a real profiles file on disk,
 * including its permissions, leftovers and damaged copies. A test usually puts bytes in place,
 * then calls start, which loads the file and waits for the save that follows, and only then looks
 * at the profiles, the file and the notifications. Tests that go through several inputs make a new
 * service for each, over the same store and folder, much like restarting the program. Saves must
 * be flushed before the file is touched again, or a late write could replace the next input.
 */
#include "Shared/Services/SettingsService.h"
#include "Ui/Services/FilesService.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Shared/Settings/SettingsTestSupport.h"
#include "tests/Support/Async.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace Tavrel::Shared::Messages;
using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;

namespace {

// Qt reports the owner's rights and the current user's rights as separate flags, so both pairs are
// needed for an exact comparison with the permissions of a file this user owns.
constexpr QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

// The profiles file in the test's own configuration folder, read and written through the desktop files service.
class ProfilesFile : public ::testing::Test
{
protected:
    // Only creates the service; init is left to the test, which can first prepare the file or the
    // store.
    void SetUp() override { m_settings = makeSettings(); }
    // A save still writing when the test ends would write into the next test's cleanup.
    void TearDown() override { runTask(m_settings->flushProfileSave()); }

    // Services made here share the store and the files, so a second one finds what the first one
    // left behind.
    [[nodiscard]] std::unique_ptr<SettingsService> makeSettings()
    {
        return std::make_unique<SettingsService>(m_store, m_files, nullptr);
    }

    // Once this returns, the save that loading set off is finished and the file can be compared.
    void start(SettingsService &settings)
    {
        runTask(settings.init());
        runTask(settings.flushProfileSave());
    }

    [[nodiscard]] QString path() const { return m_files->roamingFolder() + QStringLiteral("/Profiles.json"); }

    // Replaces any earlier content. A failed ASSERT leaves only this helper, not the test that
    // called it, and needs the return type to be void.
    void writeFile(const QByteArray &bytes, QFileDevice::Permissions permissions = ownerOnly)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    }

    // A file that cannot be opened reads as empty, the same as one of zero length; a saved list
    // without profiles is "[]", so it can still be told apart.
    [[nodiscard]] QByteArray readFile() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Files beside the profiles file that a damaged one was moved to.
    [[nodiscard]] QStringList asideFiles() const
    {
        return QDir(m_files->roamingFolder()).entryList({QStringLiteral("Profiles.json.corrupt-*")}, QDir::Files,
                                                       QDir::Name);
    }

    std::shared_ptr<MemorySettingsStore> m_store = std::make_shared<MemorySettingsStore>();
    std::shared_ptr<Tavrel::Ui::Services::FilesService> m_files =
        std::make_shared<Tavrel::Ui::Services::FilesService>();
    std::unique_ptr<SettingsService> m_settings;
    NotificationLog m_notifications;
};

TEST_F(ProfilesFile, NoFileStartsEmptyAndWritesAnEmptyListForTheOwnerOnly)
{
    // The test means nothing if another test's file is still in the folder.
    ASSERT_FALSE(QFileInfo::exists(path()));
    start(*m_settings);
    EXPECT_TRUE(m_settings->profiles().isEmpty());
    EXPECT_FALSE(m_settings->profilesAvailable());
    // An empty list is written out as well, so the file exists after the first start.
    EXPECT_EQ(readFile(), QByteArrayLiteral("[]"));
    EXPECT_EQ(QFile::permissions(path()), ownerOnly);
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

// Only beside the file in the program's own folder: one the user placed elsewhere lies among files of theirs.
TEST_F(ProfilesFile, WhatAKilledSaveLeftBesideTheFileInTheProgramsFolderGoesAtTheStart)
{
    // Two minutes back, so that the leftovers do not pass for files that were only just written.
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-120);
    const QString elsewhere = QDir::homePath() + QStringLiteral("/mine");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString own = path() + QStringLiteral(".GvnPFI");
    // Both leftovers have the same name and age, so only the folder can decide which one goes.
    const QString theirs = elsewhere + QStringLiteral("/Profiles.json.GvnPFI");
    for (const QString &leftover : {own, theirs}) {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(settled, QFileDevice::FileModificationTime));
    }

    // In the first run the profiles live in the other folder, and neither leftover may be removed:
    // one is not beside the file in use, the other is not in the program's folder.
    m_store->storeObjectLocal(QStringLiteral("ProfilesPathLocation"), elsewhere + QStringLiteral("/Profiles.json"));
    start(*m_settings);
    EXPECT_TRUE(QFileInfo::exists(own)) << "the profiles live elsewhere in this run";
    EXPECT_TRUE(QFileInfo::exists(theirs));

    m_store->deleteObjectLocal(QStringLiteral("ProfilesPathLocation"));
    // The location is back to the default, and a new service goes through the start again; now the
    // leftover in the program's folder goes and the user's stays.
    const std::unique_ptr<SettingsService> again = makeSettings();
    start(*again);
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo::exists(theirs));
}

TEST_F(ProfilesFile, WrittenBackByteForByteAndTightenedToTheOwner)
{
    const QByteArray file = QByteArrayLiteral(
        "[{\"version\":2,\"uid\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"name\":\"Caf\\u00E9 \\u003Cnas\\u003E\","
        "\"serverAddress\":\"http://nas:3000/\",\"serverApiKey\":\"secret\","
        "\"bookmarks\":[{\"archiveID\":\"abc\",\"page\":3,\"totalPages\":20},"
        "{\"archiveID\":\"def\",\"page\":0,\"totalPages\":0}],"
        "\"acceptedDisclaimer\":true,\"markedAsNonDuplicated\":[{\"left\":\"a\",\"right\":\"b\"}],"
        "\"cacheTimestamp\":1700000000,\"integration\":true,\"_synchronizeBookmarks\":true},"
        "{\"version\":2,\"uid\":\"7c9e6679-7425-40de-944b-e07fc1f90ae7\",\"name\":\"Local\","
        "\"serverAddress\":\"http://127.0.0.1:3000\",\"serverApiKey\":\"\",\"bookmarks\":[],"
        "\"acceptedDisclaimer\":false,\"markedAsNonDuplicated\":[],\"cacheTimestamp\":-1,"
        "\"integration\":false,\"_synchronizeBookmarks\":false}]");
    // Group and others can read the file at first, so the owner-only check at the end proves that
    // the start changed the permissions.
    writeFile(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                        QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    start(*m_settings);

    ASSERT_EQ(m_settings->profiles().size(), 2);
    const std::shared_ptr<ServerProfile> home = m_settings->profiles().first();
    // The escapes are decoded in memory and come back only when the list is written.
    EXPECT_EQ(home->name(), QStringLiteral("Café <nas>"));
    EXPECT_EQ(home->bookmarks().size(), 2);
    EXPECT_TRUE(home->synchronizeBookmarks());
    EXPECT_EQ(home->cacheTimestamp(), 1700000000);
    EXPECT_EQ(readFile(), file);
    EXPECT_EQ(QFile::permissions(path()), ownerOnly);
}

// One version as found in the file, and what must be left of the profile after loading.
struct VersionCase
{
    const char *name;
    const char *versionMember; // the member as written, or empty for none
    // Expected both in the loaded profile and in the file written back.
    int version;
    // Bookmarks survive from version 1 on.
    bool bookmarksKept;
    // Pairs marked as not duplicated survive from version 2 on.
    bool pairsKept;
};

TEST_F(ProfilesFile, OlderProfilesAreUpgradedInOnePass)
{
    // A missing version counts like 0 and loses both lists, version 1 loses only the pairs, and
    // both end as 2. A newer version stays as it is: 5 is written back as 5, not lowered to 2.
    const VersionCase cases[] = {
        {"no version", "", 2, false, false},
        {"version 0", "\"version\":0,", 2, false, false},
        {"version 1", "\"version\":1,", 2, true, false},
        {"version 1 as text", "\"Version\":\"1\",", 2, true, false},
        {"current", "\"version\":2,", 2, true, true},
        {"newer than this program", "\"version\":5,", 5, true, true},
    };
    for (const VersionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The odd spelling is deliberate: member names such as "NAME" and "PAGE" must match
        // whatever their case, and the page given as the text "4" must be read as the number 4.
        writeFile(QByteArray("[{") + c.versionMember +
                  "\"Uid\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"NAME\":\"p\","
                  "\"bookmarks\":[{\"archiveId\":\"abc\",\"PAGE\":\"4\",\"totalPages\":9}],"
                  "\"markedAsNonDuplicated\":[{\"left\":\"a\",\"right\":\"b\"}]}]");
        std::unique_ptr<SettingsService> settings = makeSettings();
        start(*settings);
        ASSERT_EQ(settings->profiles().size(), 1);
        const std::shared_ptr<ServerProfile> profile = settings->profiles().first();
        EXPECT_EQ(profile->uid(), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        EXPECT_EQ(profile->name(), QStringLiteral("p"));
        EXPECT_EQ(profile->version(), c.version);
        // An ASSERT, because first() below must not be called on an empty list.
        ASSERT_EQ(profile->bookmarks().size(), c.bookmarksKept ? 1 : 0);
        if (c.bookmarksKept) {
            EXPECT_EQ(profile->bookmarks().first()->page, 4);
        }
        EXPECT_EQ(profile->markedAsNonDuplicated().size(), c.pairsKept ? 1 : 0);
        // Shows that the upgrade reached the disk: the case without a version now starts with
        // [{"version":2.
        EXPECT_TRUE(readFile().startsWith(QByteArray("[{\"version\":") + QByteArray::number(c.version)));
    }
}

TEST_F(ProfilesFile, UidMemberIsReadWhateverItsCase)
{
    // A uid that was not recognised would be replaced by a new one, so finding the original value
    // proves that the member was read.
    for (const char *member : {"uid", "Uid", "UID"}) {
        SCOPED_TRACE(member);
        writeFile(QByteArray("[{\"version\":2,\"") + member + "\":\"0f8fad5b-d9cb-469f-a165-70867728950e\"}]");
        std::unique_ptr<SettingsService> settings = makeSettings();
        start(*settings);
        ASSERT_EQ(settings->profiles().size(), 1);
        EXPECT_EQ(settings->profiles().first()->uid(), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    }
}

TEST_F(ProfilesFile, DamagedFileIsKeptAsideAndTheProgramStartsWithoutProfiles)
{
    // Eight digits, six digits and, if that name is already taken, a further number.
    const QRegularExpression asideName(QStringLiteral("^Profiles\\.json\\.corrupt-\\d{8}-\\d{6}(-\\d+)?$"));
    // Each input breaks at a different level: text cut short, an object instead of a list, entries
    // that are not objects, a member of the wrong type, and bytes that are not UTF-8.
    const QByteArray damaged[] = {
        QByteArrayLiteral("[{\"name\":\"cut off"),
        QByteArrayLiteral("{\"name\":\"an object, not a list\"}"),
        QByteArrayLiteral("[1,2]"),
        QByteArrayLiteral("[{\"name\":[]}]"),
        QByteArrayLiteral("\xff\xfe not UTF-8"),
    };
    // Kept across the loop because the moved files pile up: after the third input there must be
    // three of them.
    QSet<QString> seen;
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        // Each input must cause exactly one notification, so those of the input before are
        // dropped.
        m_notifications.clear();
        writeFile(bytes);
        std::unique_ptr<SettingsService> settings = makeSettings();
        EXPECT_NO_THROW(start(*settings));

        EXPECT_TRUE(settings->profiles().isEmpty());
        EXPECT_EQ(readFile(), QByteArrayLiteral("[]"));
        const QStringList aside = asideFiles();
        ASSERT_EQ(aside.size(), seen.size() + 1) << "every damaged file keeps its own name, even within a second";
        QString added;
        // The name not seen in an earlier round is the file this start moved aside.
        for (const QString &name : aside) {
            if (!seen.contains(name))
                added = name;
        }
        seen.insert(added);
        EXPECT_TRUE(asideName.match(added).hasMatch()) << added.toStdString();
        QFile kept(m_files->roamingFolder() + QLatin1Char('/') + added);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Nothing of the damaged file may be lost, and since it can contain server keys, the copy
        // stays readable by the owner only.
        EXPECT_EQ(kept.readAll(), bytes);
        EXPECT_EQ(kept.permissions(), ownerOnly);

        const QList<Notification> received = m_notifications.received();
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received.first().severity, NotificationSeverity::Warning);
        // The message has to name the copy, or the user could not find it.
        EXPECT_TRUE(received.first().content.contains(added));

        // The program goes on with a working list.
        settings->addProfile(QStringLiteral("New"), QStringLiteral("http://new/"), QString(), false);
        // Also keeps this save from landing on top of the next damaged input.
        runTask(settings->flushProfileSave());
        EXPECT_TRUE(readFile().contains("\"name\":\"New\""));
    }
}

TEST_F(ProfilesFile, AnUnreadableFileIsLeftAloneAndNeverWrittenOver)
{
    // A folder where the file should be: it can be neither read nor kept aside.
    ASSERT_TRUE(QDir().mkpath(path()));
    // Gives the folder some content, whose survival is checked at the end.
    QFile inside(path() + QStringLiteral("/inside"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    CrashLog crashes;
    EXPECT_NO_THROW(start(*m_settings));
    EXPECT_TRUE(m_settings->profiles().isEmpty());
    ASSERT_EQ(m_notifications.received().size(), 1);
    EXPECT_EQ(m_notifications.received().first().severity, NotificationSeverity::Warning);

    // The new profile is accepted in memory, but the save must not go ahead: the content at that
    // path was never read, and writing would destroy it.
    m_settings->addProfile(QStringLiteral("New"), QStringLiteral("http://new/"), QString(), false);
    runTask(m_settings->flushProfileSave());
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_TRUE(QFileInfo::exists(path() + QStringLiteral("/inside")));
    EXPECT_TRUE(asideFiles().isEmpty());
    // A write that was tried and failed would have been recorded here, as the failed save in the
    // other tests is.
    EXPECT_TRUE(crashes.places().isEmpty()) << "no write was even tried";
}

// One uid that cannot be used as it stands in the file.
struct UidCase
{
    const char *name;
    const char *member; // the "uid" member as written, or empty for none
};

TEST_F(ProfilesFile, UnusableUidsGetNewOnesThatAreSaved)
{
    // A real UUID is refused too when it is in upper case or in braces: only the lower-case form
    // without braces counts as canonical.
    const UidCase cases[] = {
        {"missing", ""},
        {"empty", "\"uid\":\"\","},
        {"not a UUID", "\"uid\":\"home-server\","},
        {"a path", "\"uid\":\"../../../.ssh\","},
        {"upper case", "\"uid\":\"0F8FAD5B-D9CB-469F-A165-70867728950E\","},
        {"braces", "\"uid\":\"{0f8fad5b-d9cb-469f-a165-70867728950e}\","},
        {"a number", "\"uid\":\"12\","},
    };
    for (const UidCase &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QByteArray("[{\"version\":2,") + c.member + "\"name\":\"p\"}]");
        std::unique_ptr<SettingsService> settings = makeSettings();
        start(*settings);
        ASSERT_EQ(settings->profiles().size(), 1);
        // The new uid is not known beforehand, so the test checks its form and that the file holds
        // the same value; otherwise the profile would get another uid at the next start.
        const QString uid = settings->profiles().first()->uid();
        EXPECT_TRUE(ServerProfile::isCanonicalUid(uid)) << uid.toStdString();
        EXPECT_TRUE(readFile().contains(QByteArray("\"uid\":\"") + uid.toUtf8() + '"'));
    }
}

TEST_F(ProfilesFile, TheSelectionFollowsAReplacedUidAndADuplicateKeepsTheFirst)
{
    // The first entry has an unusable uid that is also the selected one; the other two share a
    // valid uid.
    writeFile(QByteArrayLiteral("[{\"version\":2,\"uid\":\"chosen\",\"name\":\"chosen\"},"
                                "{\"version\":2,\"uid\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"name\":\"first\"},"
                                "{\"version\":2,\"uid\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"name\":\"copy\"}]"));
    // Put into the store before the start, since the selection still refers to the uid that
    // loading is about to replace.
    m_store->local.insert(QStringLiteral("ProfileUID"), QStringLiteral("chosen"));
    start(*m_settings);

    const QList<std::shared_ptr<ServerProfile>> profiles = m_settings->profiles();
    ASSERT_EQ(profiles.size(), 3);
    ASSERT_NE(m_settings->profile(), nullptr);
    EXPECT_EQ(m_settings->profile()->name(), QStringLiteral("chosen"));
    // The stored selection must change together with the uid, or the next start would look for
    // "chosen" and find no such profile.
    EXPECT_EQ(m_store->local.value(QStringLiteral("ProfileUID")).toString(), profiles.at(0)->uid());
    EXPECT_EQ(profiles.at(1)->uid(), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // Of two equal uids the earlier entry keeps its own and the later one gets a new one; both
    // profiles stay in the list, in file order.
    EXPECT_NE(profiles.at(2)->uid(), profiles.at(1)->uid());
    EXPECT_TRUE(ServerProfile::isCanonicalUid(profiles.at(2)->uid()));
}

} // namespace
