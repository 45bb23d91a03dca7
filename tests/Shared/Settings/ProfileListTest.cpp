/*
 * Adds, changes, chooses and removes server profiles through the settings service, then checks its
 * signals, the stored list and the files that a removal takes away. Tests of the list itself run
 * against stores in memory, while removals work on real folders in the test's home, because what
 * matters there is which paths survive. Changes to the list take effect at once, but are saved in
 * the background. A test therefore calls flushProfileSave() before it looks at the written file or
 * counts writes.
 */
#include "Shared/Services/KeyNotFoundError.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/StubFilesService.h"
#include "Ui/Services/FilesService.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Shared/Settings/SettingsTestSupport.h"
#include "tests/Support/Async.h"
#include "tests/Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;

namespace {

// Has to match the roaming folder that MemoryFiles reports, or content() would be asked for a file
// that was never written.
const QString profilesPath = QStringLiteral("/memory/roaming/Profiles.json");

// Adding, changing and choosing profiles, against files in memory.
class ProfileList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runTask(m_settings.init());
        // Finishes any save that init() started, so that it can't mix with the writes a test
        // counts.
        runTask(m_settings.flushProfileSave());
    }

    std::shared_ptr<MemorySettingsStore> m_store = std::make_shared<MemorySettingsStore>();
    std::shared_ptr<MemoryFiles> m_files = std::make_shared<MemoryFiles>();
    // Members are built in the order of declaration, so the store and the files have to stand
    // above the service that is given them.
    SettingsService m_settings{m_store, m_files, nullptr};
};

TEST_F(ProfileList, AddAppendsSavesAndAnnouncesAvailability)
{
    QSignalSpy list(&m_settings, &SettingsService::profilesChanged);
    QSignalSpy available(&m_settings, &SettingsService::profilesAvailableChanged);
    const std::shared_ptr<ServerProfile> added =
        m_settings.addProfile(QStringLiteral("Home"), QStringLiteral("http://nas/"), QStringLiteral("key"), true);
    // The profile is in the list already, but its file can be checked only once the background
    // save is through.
    runTask(m_settings.flushProfileSave());

    EXPECT_EQ(m_settings.profiles(), QList<std::shared_ptr<ServerProfile>>{added});
    EXPECT_EQ(added->version(), 2);
    // The UID is made by the service, not passed in. It later becomes part of folder and file
    // names, so its form matters.
    EXPECT_TRUE(ServerProfile::isCanonicalUid(added->uid()));
    EXPECT_TRUE(added->integration());
    EXPECT_TRUE(m_settings.profilesAvailable());
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(available.count(), 1);
    EXPECT_TRUE(m_files->content(profilesPath).contains(QStringLiteral("\"serverApiKey\":\"key\"")));
    // The line above shows that the key is in the file as plain text, so the file must be open to
    // its owner only.
    EXPECT_EQ(m_files->writes().last().mode, FileMode::OwnerOnly);
    EXPECT_EQ(m_settings.profile(), nullptr) << "adding does not choose";
}

TEST_F(ProfileList, ModifyChangesTheProfileAnnouncesItAndSaves)
{
    const std::shared_ptr<ServerProfile> profile =
        m_settings.addProfile(QStringLiteral("Home"), QStringLiteral("http://nas/"), QStringLiteral("key"), true);
    runTask(m_settings.flushProfileSave());
    QSignalSpy changed(profile.get(), &ServerProfile::changed);
    // The save from adding is already flushed, so the difference from this number is due to the
    // modification alone.
    const qsizetype writes = m_files->writes().size();

    // Changes all four values in one call, which must raise one signal and cause one write, not
    // one for each value. The empty key replaces the old one and does not mean "leave as it is".
    m_settings.modifyProfile(profile->uid(), QStringLiteral("Work"), QStringLiteral("https://work/"), QString(),
                             false);
    runTask(m_settings.flushProfileSave());
    EXPECT_EQ(profile->name(), QStringLiteral("Work"));
    EXPECT_EQ(profile->serverAddress(), QStringLiteral("https://work/"));
    EXPECT_TRUE(profile->serverApiKey().isEmpty());
    EXPECT_FALSE(profile->integration());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_files->writes().size(), writes + 1);
    EXPECT_TRUE(m_files->content(profilesPath).contains(QStringLiteral("\"name\":\"Work\"")));
}

TEST_F(ProfileList, ModifyOfAnUnknownUidRaisesAndChangesNothing)
{
    const std::shared_ptr<ServerProfile> profile =
        m_settings.addProfile(QStringLiteral("Home"), QStringLiteral("http://nas/"), QStringLiteral("key"), true);
    runTask(m_settings.flushProfileSave());
    QSignalSpy changed(profile.get(), &ServerProfile::changed);
    const qsizetype writes = m_files->writes().size();

    // A fresh UID can't be in the list. The call must throw before it touches any profile or
    // starts a save.
    EXPECT_THROW(m_settings.modifyProfile(ServerProfile::newUid(), QStringLiteral("Work"), QString(), QString(),
                                          false),
                 KeyNotFoundError);
    // Gives a save that was started by mistake the time to finish, so that the count of writes
    // below would show it.
    runTask(m_settings.flushProfileSave());
    EXPECT_EQ(profile->name(), QStringLiteral("Home"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m_files->writes().size(), writes);
}

TEST_F(ProfileList, RemovingTheLastProfileWithoutFilesStillAnnouncesTheList)
{
    const std::shared_ptr<ServerProfile> profile =
        m_settings.addProfile(QStringLiteral("Home"), QStringLiteral("http://nas/"), QString(), false);
    m_settings.setProfile(profile);
    QSignalSpy available(&m_settings, &SettingsService::profilesAvailableChanged);
    NotificationLog notifications;

    // An unknown UID is answered with false and no signal, whereas modifyProfile() throws for one.
    EXPECT_FALSE(m_settings.removeProfile(ServerProfile::newUid()));
    EXPECT_EQ(available.count(), 0);
    EXPECT_TRUE(m_settings.removeProfile(profile->uid()));
    runTask(m_settings.flushProfileSave());
    EXPECT_FALSE(m_settings.profilesAvailable());
    EXPECT_EQ(available.count(), 1);
    // Without profiles the file holds an empty list; it is neither removed nor left with the old
    // entry.
    EXPECT_EQ(m_files->content(profilesPath), QStringLiteral("[]"));
    EXPECT_EQ(m_settings.profile(), profile) << "the page that removed it moves on; the service keeps it";
    EXPECT_TRUE(notifications.received().isEmpty());
}

TEST_F(ProfileList, AViewChoosesAProfileOfTheListByItsObject)
{
    const std::shared_ptr<ServerProfile> profile =
        m_settings.addProfile(QStringLiteral("Home"), QStringLiteral("http://nas/"), QString(), false);
    // Never added to the list. Choosing it must be refused, since the service could neither share
    // its ownership nor find it again by UID.
    ServerProfile stranger(QStringLiteral("Elsewhere"), QStringLiteral("http://x/"), QString(), false);
    QSignalSpy changed(&m_settings, &SettingsService::profileChanged);

    m_settings.setProfileObject(&stranger);
    EXPECT_EQ(m_settings.profile(), nullptr);
    ASSERT_EQ(m_settings.profileObjects().size(), 1);
    // Views see the profiles as plain QObject pointers, hence the cast back before one is chosen.
    m_settings.setProfileObject(qobject_cast<ServerProfile *>(m_settings.profileObjects().first()));
    EXPECT_EQ(m_settings.profile(), profile);
    // The choice is stored by UID as soon as it is made, with no flush in between.
    EXPECT_EQ(m_store->local.value(QStringLiteral("ProfileUID")).toString(), profile->uid());
    // One signal for two calls: the refused stranger raised none.
    EXPECT_EQ(changed.count(), 1);
}

// A removal against the real folders of the test's home: the profile's own cache folder and session files go,
// nothing else does.
class ProfileRemoval : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runTask(m_settings.init());
        // Both profiles are saved before the test begins, so that Profiles.json on disk holds the
        // two UIDs and a removal has something to take out.
        m_keep = m_settings.addProfile(QStringLiteral("Keep"), QStringLiteral("http://keep/"), QString(), false);
        m_drop = m_settings.addProfile(QStringLiteral("Drop"), QStringLiteral("http://drop/"), QString(), false);
        runTask(m_settings.flushProfileSave());
    }

    // A save still writing when the test ends would write into the next test's cleanup.
    void TearDown() override { runTask(m_settings.flushProfileSave()); }

    [[nodiscard]] QString local(const QString &relative) const
    {
        return m_files->localFolder() + QLatin1Char('/') + relative;
    }
    [[nodiscard]] QString roaming(const QString &relative) const
    {
        return m_files->roamingFolder() + QLatin1Char('/') + relative;
    }

    // Creates a small file and the folders above it. A failed assertion returns from this helper
    // only: the failure is recorded, but the calling test goes on.
    static void touch(const QString &path)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }

    std::shared_ptr<MemorySettingsStore> m_store = std::make_shared<MemorySettingsStore>();
    // A real files service, since these tests need folders, links and files that the file system
    // itself knows.
    std::shared_ptr<Tavrel::Ui::Services::FilesService> m_files =
        std::make_shared<Tavrel::Ui::Services::FilesService>();
    SettingsService m_settings{m_store, m_files, nullptr};
    std::shared_ptr<ServerProfile> m_keep;
    std::shared_ptr<ServerProfile> m_drop;
    NotificationLog m_notifications;
};

TEST_F(ProfileRemoval, DeletesExactlyItsOwnCacheFolderAndSessionFiles)
{
    const QString drop = m_drop->uid();
    const QString keep = m_keep->uid();
    // Everything a removal has to take: the files in the profile's cache folder, and its session
    // with the old copy.
    const QStringList gone{
        local(QStringLiteral("Metadata/") + drop + QStringLiteral("/Index-v4.json")),
        local(QStringLiteral("Metadata/") + drop + QStringLiteral("/Tags-v2.json")),
        roaming(QStringLiteral("Session/") + drop + QStringLiteral(".json")),
        roaming(QStringLiteral("Session/") + drop + QStringLiteral(".json.old")),
    };
    // Near misses on purpose: the other profile's files, a folder that merely begins with the same
    // UID, a session file with another ending or none, and a Metadata folder under roaming instead
    // of local. A removal that matched by prefix or pattern, or looked under the wrong root, would
    // take one of them.
    const QStringList stay{
        local(QStringLiteral("Metadata/") + keep + QStringLiteral("/Index-v4.json")),
        local(QStringLiteral("Metadata/") + drop + QStringLiteral("-copy/Index-v4.json")),
        local(QStringLiteral("Metadata.json")),
        local(QStringLiteral("Images/Thumbnails/ab/abcdef/1.cache")),
        roaming(QStringLiteral("Session/") + keep + QStringLiteral(".json")),
        roaming(QStringLiteral("Session/") + drop + QStringLiteral(".json.bak")),
        roaming(QStringLiteral("Session/") + drop),
        roaming(QStringLiteral("Metadata/") + drop + QStringLiteral("/Index-v4.json")),
    };
    for (const QString &path : gone + stay)
        touch(path);
    QSignalSpy available(&m_settings, &SettingsService::profilesAvailableChanged);

    ASSERT_TRUE(m_settings.removeProfile(drop));
    runTask(m_settings.flushProfileSave());
    for (const QString &path : gone)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    // The folder itself has to go, not just the files in it.
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("Metadata/") + drop)));
    for (const QString &path : stay)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(available.count(), 1);
    EXPECT_TRUE(m_settings.profilesAvailable());
    EXPECT_TRUE(m_notifications.received().isEmpty());

    // Read from the disk and not from the service, so it shows what the next start would load.
    QFile file(roaming(QStringLiteral("Profiles.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_FALSE(saved.contains(drop.toUtf8()));
    EXPECT_TRUE(saved.contains(keep.toUtf8()));
}

TEST_F(ProfileRemoval, ALinkedCacheFolderLosesTheLinkNotWhatItPointsTo)
{
    const QString elsewhere = testHome() + QStringLiteral("/elsewhere");
    touch(elsewhere + QStringLiteral("/precious.txt"));
    const QString outside = testHome() + QStringLiteral("/outside.txt");
    touch(outside);
    ASSERT_TRUE(QDir().mkpath(local(QStringLiteral("Metadata"))));
    // The link stands where the dropped profile's cache folder would be. A recursive removal that
    // followed it would delete precious.txt.
    ASSERT_TRUE(QFile::link(elsewhere, local(QStringLiteral("Metadata/") + m_drop->uid())));
    // And inside the other profile's real folder, a link that leads out of it.
    touch(local(QStringLiteral("Metadata/") + m_keep->uid() + QStringLiteral("/Index-v4.json")));
    ASSERT_TRUE(QFile::link(outside, local(QStringLiteral("Metadata/") + m_keep->uid() + QStringLiteral("/out"))));

    ASSERT_TRUE(m_settings.removeProfile(m_drop->uid()));
    // exists() follows links and would call one with a missing target gone, so the link itself is
    // asked for.
    EXPECT_FALSE(QFileInfo(local(QStringLiteral("Metadata/") + m_drop->uid())).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/precious.txt")));

    // Here the cache folder is real and holds a link to a file outside. The folder goes with the
    // link in it, and the file it points to stays.
    ASSERT_TRUE(m_settings.removeProfile(m_keep->uid()));
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("Metadata/") + m_keep->uid())));
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(ProfileRemoval, AUidThatCannotNameAFileOrIsStillInUseDeletesNothing)
{
    // The list only ever holds canonical, distinct UIDs after start-up; these come from code that set them later.
    m_drop->setUid(QStringLiteral(".."));
    touch(local(QStringLiteral("Metadata/") + m_keep->uid() + QStringLiteral("/Index-v4.json")));
    touch(roaming(QStringLiteral("Session/..json")));
    // "Metadata/.." is the local folder itself, which holds the other profile's cache too. The
    // profile still leaves the list and the call returns true; only the deleting is left out.
    ASSERT_TRUE(m_settings.removeProfile(QStringLiteral("..")));
    EXPECT_TRUE(
        QFileInfo::exists(local(QStringLiteral("Metadata/") + m_keep->uid() + QStringLiteral("/Index-v4.json"))));
    EXPECT_TRUE(QFileInfo::exists(roaming(QStringLiteral("Session/..json"))));

    auto twin = m_settings.addProfile(QStringLiteral("Twin"), QStringLiteral("http://twin/"), QString(), false);
    // Two listed profiles now share one UID, and so one cache folder. Removing the first may not
    // delete what the second still uses.
    twin->setUid(m_keep->uid());
    ASSERT_TRUE(m_settings.removeProfile(m_keep->uid()));
    EXPECT_TRUE(
        QFileInfo::exists(local(QStringLiteral("Metadata/") + m_keep->uid() + QStringLiteral("/Index-v4.json"))))
        << "the other profile with that UID still uses the folder";
}

TEST(ProfileRemovalWithoutFolders, NothingIsDeletedRelativeToTheWorkingFolder)
{
    // The core's stub files service has no folders; a joined path would land in the working folder.
    const QString previous = QDir::currentPath();
    // Moves the working folder into the test's home, so that a deletion by relative path would hit
    // the files made below and nothing else.
    ASSERT_TRUE(QDir::setCurrent(testHome()));
    auto store = std::make_shared<MemorySettingsStore>();
    SettingsService settings(store, std::make_shared<StubFilesService>(), nullptr);
    runTask(settings.init());
    const std::shared_ptr<ServerProfile> profile =
        settings.addProfile(QStringLiteral("p"), QStringLiteral("http://p/"), QString(), false);
    // Relative on purpose: this is the path that comes out when the empty folder of the stub is
    // left off the front.
    const QString folder = QStringLiteral("Metadata/") + profile->uid();
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Session")));
    QFile session(QStringLiteral("Session/") + profile->uid() + QStringLiteral(".json"));
    ASSERT_TRUE(session.open(QIODevice::WriteOnly));
    session.close();

    // The removal itself succeeds, and the list changes as usual. With no folders known, there is
    // just nothing on disk to delete.
    EXPECT_TRUE(settings.removeProfile(profile->uid()));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(session.exists());
    // The working folder belongs to the whole process, so later tests need the previous one back.
    QDir::setCurrent(previous);
}

} // namespace
