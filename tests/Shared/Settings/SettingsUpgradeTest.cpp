/*
 * Checks what SettingsService::init() does with settings left by older versions. A test fills the
 * in-memory store and the profile file, runs init(), waits for the profile save and then looks at
 * the store, the file, the profiles and the notifications. The local and the roamed settings have
 * separate version numbers, and the tables show which steps run from each one. Later tests cover
 * damaged old profiles, the choice of the stored profile and the rule that a start stores just
 * what differs.
 */
#include "Shared/Services/EventsService.h"
#include "Shared/Services/SettingsService.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Shared/Settings/SettingsTestSupport.h"
#include "tests/Support/Async.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Tavrel::Shared::Messages;
using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;

namespace {

// Must match the roaming folder of MemoryFiles plus the default file name, or the service would
// not find the file.
const QString profilesPath = QStringLiteral("/memory/roaming/Profiles.json");
// Already in the current form. Its name marks where a profile came from when the old settings hold
// profiles as well.
const QString fileProfile = QStringLiteral(
    "[{\"version\":2,\"uid\":\"11111111-2222-4333-8444-555555555555\",\"name\":\"From file\","
    "\"serverAddress\":\"http://file/\",\"bookmarks\":[],\"markedAsNonDuplicated\":[]}]");
// What an old version kept in its roaming settings: a profile from before bookmarks, and one from before pairs.
const QString legacyProfiles = QStringLiteral(
    "[{\"uid\":\"aaaaaaaa-0000-4000-8000-000000000001\",\"name\":\"Oldest\",\"serverAddress\":\"http://old/\","
    "\"bookmarks\":[{\"archiveID\":\"gone\",\"page\":1,\"totalPages\":3}]},"
    "{\"version\":1,\"uid\":\"aaaaaaaa-0000-4000-8000-000000000002\",\"name\":\"Old\",\"serverAddress\":"
    "\"http://old2/\",\"bookmarks\":[{\"archiveID\":\"kept\",\"page\":2,\"totalPages\":9}],"
    "\"markedAsNonDuplicated\":[{\"left\":\"x\",\"right\":\"y\"}]}]");

class SettingsUpgrade : public ::testing::Test
{
protected:
    // The file has to be there before init() runs. Tests that build a service of their own for
    // each case put it into their own MemoryFiles.
    void SetUp() override { m_files->put(profilesPath, fileProfile); }

    // Waits for the save as well, so the file can be checked right after. It may be called again
    // on the same service.
    void init()
    {
        runTask(m_settings.init());
        runTask(m_settings.flushProfileSave());
    }

    [[nodiscard]] QStringList profileNames() const
    {
        QStringList names;
        for (const std::shared_ptr<ServerProfile> &profile : m_settings.profiles())
            names.append(profile->name());
        return names;
    }

    std::shared_ptr<MemorySettingsStore> m_store = std::make_shared<MemorySettingsStore>();
    std::shared_ptr<MemoryFiles> m_files = std::make_shared<MemoryFiles>();
    SettingsService m_settings{m_store, m_files, nullptr, std::make_shared<EventsService>()};
    // Not tied to m_settings: it also collects what the services built inside a test send, so such
    // tests clear it between cases.
    NotificationLog m_notifications;
};

struct LocalCase
{
    const char *name;
    QVariant version; // invalid: not stored
    // The old keys that must still be there afterwards, in the order of the full list, because the
    // lists are compared in order.
    QStringList kept;
    QVariant keyboardScroll; // invalid: not stored
};

TEST_F(SettingsUpgrade, LocalStepsRunFromTheStoredVersion)
{
    // In the order of the steps: the step from version 0 deals with the first key, the one from 1
    // with the second, and so on up to ImageCaching at 3.
    const QStringList all{QStringLiteral("SpacebarScroll"), QStringLiteral("ArchivesPerPage"),
                          QStringLiteral("SwitchTabArchive"), QStringLiteral("ImageCaching")};
    // Version 1 runs the steps from 1, 2 and 3: three keys go, while SpacebarScroll stays because
    // its step counts as done, and no KeyboardScroll appears. A missing version means a new
    // install and runs nothing, and so does the text "0", since just a number counts as a version.
    const LocalCase cases[] = {
        {"fresh install", QVariant(), all, QVariant()},
        {"version 0", QVariant(0), {}, QVariant(300)},
        {"below 0 counts from 0", QVariant(-3), {}, QVariant(300)},
        {"version 1", QVariant(1), {QStringLiteral("SpacebarScroll")}, QVariant()},
        {"version 2", QVariant(2), {QStringLiteral("SpacebarScroll"), QStringLiteral("ArchivesPerPage")}, QVariant()},
        {"version 3", QVariant(3), all.mid(0, 3), QVariant()},
        {"current", QVariant(4), all, QVariant()},
        {"above the last", QVariant(9), all, QVariant()},
        {"a text is no version", QVariant(QStringLiteral("0")), all, QVariant()},
    };
    for (const LocalCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a fresh store, because init() removes keys and raises the version.
        auto store = std::make_shared<MemorySettingsStore>();
        store->local.insert(QStringLiteral("SpacebarScroll"), 300);
        store->local.insert(QStringLiteral("ArchivesPerPage"), 50);
        store->local.insert(QStringLiteral("SwitchTabArchive"), true);
        store->local.insert(QStringLiteral("ImageCaching"), true);
        // An invalid version leaves the key out altogether, which is not the same as storing 0.
        if (c.version.isValid())
            store->local.insert(QStringLiteral("SettingsVersionLocal"), c.version);
        SettingsService settings(store, nullptr, nullptr);
        runTask(settings.init());

        QStringList kept;
        for (const QString &key : all) {
            if (store->local.contains(key))
                kept.append(key);
        }
        EXPECT_EQ(kept, c.kept);
        // A missing key reads as an invalid QVariant, so for the cases without a value this checks
        // that nothing was stored.
        EXPECT_EQ(store->local.value(QStringLiteral("KeyboardScroll")), c.keyboardScroll);
        // The current number is stored in every case; even a 9 is brought down to 4.
        EXPECT_EQ(store->local.value(QStringLiteral("SettingsVersionLocal")), QVariant(4));
        EXPECT_EQ(store->roamed.value(QStringLiteral("SettingsVersionRoamed")), QVariant(3));
    }
}

// With no old value to carry over, the step still stores 200. On a fresh install the key stays
// absent and 200 is just what the getter returns.
TEST_F(SettingsUpgrade, SpacebarScrollMissingGivesTheDefaultStep)
{
    m_store->local.insert(QStringLiteral("SettingsVersionLocal"), 0);
    init();
    EXPECT_EQ(m_store->local.value(QStringLiteral("KeyboardScroll")), QVariant(200));
    EXPECT_EQ(m_settings.keyboardScroll(), 200);
}

// The two flags are separate because the steps end at different versions: profiles are taken over
// from versions below 2, the renamed setting from versions below 3.
struct RoamedCase
{
    const char *name;
    QVariant version;
    bool legacyRead;   // the legacy profiles replaced the file's and their text is gone
    bool prevOrNext;   // "OpenNextArchive" became "OpenPrevOrNext"
};

TEST_F(SettingsUpgrade, RoamedStepsRunFromTheStoredVersion)
{
    // Version 2 shows the difference: its profiles were moved before, so the old text is left
    // alone and the file's single profile is used, but OpenNextArchive is still converted.
    const RoamedCase cases[] = {
        {"fresh install", QVariant(), false, false},
        {"version 0", QVariant(0), true, true},
        {"below 0 counts from 0", QVariant(-1), true, true},
        {"version 1", QVariant(1), true, true},
        {"version 2", QVariant(2), false, true},
        {"current", QVariant(3), false, false},
        {"above the last", QVariant(7), false, false},
    };
    for (const RoamedCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<MemorySettingsStore>();
        auto files = std::make_shared<MemoryFiles>();
        files->put(profilesPath, fileProfile);
        // Both old keys are planted in every case, so a key that is still there afterwards proves
        // that its step was skipped.
        store->roamed.insert(QStringLiteral("Profiles"), legacyProfiles);
        store->roamed.insert(QStringLiteral("OpenNextArchive"), true);
        if (c.version.isValid())
            store->roamed.insert(QStringLiteral("SettingsVersionRoamed"), c.version);
        SettingsService settings(store, files, nullptr);
        // Connected before init(), since the signal is sent during the upgrade.
        QSignalSpy prevOrNext(&settings, &SettingsService::openPrevOrNextChanged);
        runTask(settings.init());
        runTask(settings.flushProfileSave());

        EXPECT_EQ(store->roamed.contains(QStringLiteral("Profiles")), !c.legacyRead);
        // Two profiles come from the old settings and one from the file. They replace each other;
        // a merge would give three.
        EXPECT_EQ(settings.profiles().size(), c.legacyRead ? 2 : 1);
        EXPECT_EQ(store->roamed.contains(QStringLiteral("OpenNextArchive")), !c.prevOrNext);
        EXPECT_EQ(settings.openPrevOrNext(), c.prevOrNext);
        EXPECT_EQ(prevOrNext.count(), c.prevOrNext ? 1 : 0) << "stored through its setter";
        EXPECT_EQ(store->roamed.value(QStringLiteral("SettingsVersionRoamed")), QVariant(3));
    }
}

// The two old profiles take different paths. "Oldest" has no version and loses its bookmark
// "gone"; "Old" has version 1, keeps the bookmark "kept" and loses its pair of x and y. Both end
// at version 2.
TEST_F(SettingsUpgrade, LegacyProfilesReplaceTheFileAndAreWrittenUpgraded)
{
    m_store->roamed.insert(QStringLiteral("SettingsVersionRoamed"), 1);
    m_store->roamed.insert(QStringLiteral("Profiles"), legacyProfiles);
    init();

    EXPECT_EQ(profileNames(), (QStringList{QStringLiteral("Oldest"), QStringLiteral("Old")}));
    const QList<std::shared_ptr<ServerProfile>> profiles = m_settings.profiles();
    for (const std::shared_ptr<ServerProfile> &profile : profiles)
        EXPECT_EQ(profile->version(), 2);
    EXPECT_TRUE(profiles.at(0)->bookmarks().isEmpty()) << "a profile from before bookmarks starts without";
    ASSERT_EQ(profiles.at(1)->bookmarks().size(), 1);
    EXPECT_EQ(profiles.at(1)->bookmarks().first()->archiveID, QStringLiteral("kept"));
    EXPECT_TRUE(profiles.at(1)->markedAsNonDuplicated().isEmpty());

    // The result must also be on disk, since the old text is removed from the settings and would
    // not be there at the next start.
    const QString saved = m_files->content(profilesPath);
    EXPECT_TRUE(saved.contains(QStringLiteral("\"name\":\"Oldest\"")));
    EXPECT_FALSE(saved.contains(QStringLiteral("From file")));
    // A successful upgrade is silent; the warning is for data that could not be read.
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

// The text "null" is valid JSON and counts as a list without entries. It therefore replaces the
// file's profile, and "[]" is saved, unlike damaged text, which leaves the file's profile in
// place.
TEST_F(SettingsUpgrade, LegacyNullIsAnEmptyList)
{
    m_store->roamed.insert(QStringLiteral("SettingsVersionRoamed"), 1);
    m_store->roamed.insert(QStringLiteral("Profiles"), QStringLiteral("null"));
    init();
    EXPECT_TRUE(m_settings.profiles().isEmpty());
    EXPECT_FALSE(m_settings.profilesAvailable());
    EXPECT_EQ(m_files->content(profilesPath), QStringLiteral("[]"));
}

TEST_F(SettingsUpgrade, DamagedLegacyProfilesAreDroppedWithAWarningAndTheFileIsKept)
{
    // Three ways to be unusable: JSON that breaks off, JSON that is an object instead of a list,
    // and a value that is not text at all.
    const QVariant damaged[] = {
        QVariant(QStringLiteral("[{\"name\":\"cut off")),
        QVariant(QStringLiteral("{\"name\":\"not a list\"}")),
        QVariant(42),
    };
    for (const QVariant &legacy : damaged) {
        SCOPED_TRACE(legacy.toString().toStdString());
        auto store = std::make_shared<MemorySettingsStore>();
        auto files = std::make_shared<MemoryFiles>();
        files->put(profilesPath, fileProfile);
        store->roamed.insert(QStringLiteral("SettingsVersionRoamed"), 1);
        store->roamed.insert(QStringLiteral("Profiles"), legacy);
        // The log is shared by all cases; without this the second one would count two warnings.
        m_notifications.clear();
        SettingsService settings(store, files, nullptr);
        // Bad old data must not stop the program from starting.
        EXPECT_NO_THROW(runTask(settings.init()));
        runTask(settings.flushProfileSave());

        ASSERT_EQ(settings.profiles().size(), 1);
        EXPECT_EQ(settings.profiles().first()->name(), QStringLiteral("From file"));
        // The damaged text is removed and the version moves on to 3, so the same warning does not
        // come back at each start.
        EXPECT_FALSE(store->roamed.contains(QStringLiteral("Profiles")));
        EXPECT_EQ(store->roamed.value(QStringLiteral("SettingsVersionRoamed")), QVariant(3));
        const QList<Notification> received = m_notifications.received();
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received.first().severity, NotificationSeverity::Warning);
        // The file was the other source of profiles, and its content must survive the failed
        // takeover.
        EXPECT_TRUE(files->content(profilesPath).contains(QStringLiteral("From file")));
    }
}

// An unknown uid is not an error: no profile is selected and no signal is sent.
TEST_F(SettingsUpgrade, AStoredUidThatNoProfileHasSelectsNothing)
{
    m_store->local.insert(QStringLiteral("ProfileUID"), QStringLiteral("99999999-2222-4333-8444-555555555555"));
    QSignalSpy changed(&m_settings, &SettingsService::profileChanged);
    init();
    EXPECT_EQ(m_settings.profile(), nullptr);
    EXPECT_EQ(changed.count(), 0);

    // The same service now gets the uid of the profile in the file. It is selected, so the null
    // before was due to the uid and not to a list that failed to load.
    m_store->local.insert(QStringLiteral("ProfileUID"), QStringLiteral("11111111-2222-4333-8444-555555555555"));
    init();
    ASSERT_NE(m_settings.profile(), nullptr);
    EXPECT_EQ(m_settings.profile()->name(), QStringLiteral("From file"));
}

// Each store rewrites both settings files: a start stores what the dictionaries lack or hold otherwise, and
// nothing else.
TEST_F(SettingsUpgrade, AStartStoresOnlyTheSettingsThatDiffer)
{
    // The uid of the profile in the file, so that selecting it succeeds without storing anything.
    const QString uid = QStringLiteral("11111111-2222-4333-8444-555555555555");
    struct Case
    {
        const char *name;
        QVariantMap local;
        QVariantMap roamed;
        // Entries of the store's journal, in order: "local Key=value" for a stored value and
        // "local -Key" for a removed one, or the same with "roamed".
        QStringList stored;
    };
    // Versions written as text are stored again as numbers, though the journal shows the same
    // digits. In the upgrade from 3 the old key is removed before the version is stored, so a
    // start that stopped in between would still find version 3 and run the step again.
    const std::vector<Case> cases{
        {"every start after the first",
         {{QStringLiteral("SettingsVersionLocal"), 4}, {QStringLiteral("ProfileUID"), uid}},
         {{QStringLiteral("SettingsVersionRoamed"), 3}},
         {}},
        {"a first start", {}, {}, {QStringLiteral("local SettingsVersionLocal=4"), QStringLiteral("roamed SettingsVersionRoamed=3")}},
        {"versions written as texts by hand",
         {{QStringLiteral("SettingsVersionLocal"), QStringLiteral("4")}, {QStringLiteral("ProfileUID"), uid}},
         {{QStringLiteral("SettingsVersionRoamed"), QStringLiteral("3")}},
         {QStringLiteral("local SettingsVersionLocal=4"), QStringLiteral("roamed SettingsVersionRoamed=3")}},
        {"an upgrade from the last local version",
         {{QStringLiteral("SettingsVersionLocal"), 3}, {QStringLiteral("ImageCaching"), true},
          {QStringLiteral("ProfileUID"), uid}},
         {{QStringLiteral("SettingsVersionRoamed"), 3}},
         {QStringLiteral("local -ImageCaching"), QStringLiteral("local SettingsVersionLocal=4")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<MemorySettingsStore>();
        // Assigned straight to the maps, so the preparation adds nothing to the journal or the
        // save count.
        store->local = c.local;
        store->roamed = c.roamed;
        auto files = std::make_shared<MemoryFiles>();
        files->put(profilesPath, fileProfile);
        SettingsService settings(store, files, nullptr);
        runTask(settings.init());
        runTask(settings.flushProfileSave());

        EXPECT_EQ(store->journal, c.stored);
        // Every journal entry costs one save, so an ordinary start must end with none.
        EXPECT_EQ(store->saves, c.stored.size());
        EXPECT_EQ(settings.settingsVersionLocal(), 4);
        EXPECT_EQ(settings.settingsVersionRoamed(), 3);
        // The first start has no stored uid, so there is no selection to check in that case.
        if (c.local.contains(QStringLiteral("ProfileUID"))) {
            ASSERT_NE(settings.profile(), nullptr);
            EXPECT_EQ(settings.profile()->uid(), uid);
        }
    }
}

TEST_F(SettingsUpgrade, ChoosingAnotherProfileStoresItAndChoosingItAgainDoesNot)
{
    init();
    const std::shared_ptr<ServerProfile> other =
        m_settings.addProfile(QStringLiteral("Other"), QStringLiteral("http://other/"), QString(), false);
    // Drops what init() and addProfile() stored, leaving just the effect of the two calls below.
    m_store->journal.clear();
    m_settings.setProfile(other);
    // Choosing the current profile again is ignored, unlike the setters of plain settings, which
    // store an equal value once more.
    m_settings.setProfile(other);
    // Just the uid goes into the local settings; the profile itself is kept in the profile file.
    EXPECT_EQ(m_store->journal, QStringList{QStringLiteral("local ProfileUID=") + other->uid()});
    EXPECT_EQ(m_settings.profile(), other);
}

} // namespace
