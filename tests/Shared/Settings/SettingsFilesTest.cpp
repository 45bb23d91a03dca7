/*
 * Runs the settings service over the file-backed store and checks the bytes that end up on disk.
 * Building a Run is one start of the program: it loads the store, then the settings, and waits for
 * the profile save; destroying it ends that start. A second Run in the same test therefore reads
 * what the first one left. A test that needs an older install writes its files before it builds a
 * Run, because loading and upgrading happen in the constructor.
 */
#include "Shared/Services/EventsService.h"
#include "Shared/Services/SettingsService.h"
#include "Ui/Services/FilesService.h"
#include "Ui/Services/SettingsStorageService.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Shared/Settings/SettingsTestSupport.h"
#include "tests/Support/Async.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;
using Tavrel::Ui::Services::FilesService;
using Tavrel::Ui::Services::SettingsStorageService;

namespace {

// The settings as the desktop keeps them: both settings files and the profiles file in the test's home, each
// run of the program reading what the last one wrote.
class SettingsFiles : public ::testing::Test
{
protected:
    // Member order matters: each service is built from those declared above it, and settings,
    // which uses them all, is destroyed first.
    struct Run
    {
        std::shared_ptr<FilesService> files = std::make_shared<FilesService>();
        std::shared_ptr<SettingsStorageService> store = std::make_shared<SettingsStorageService>(files);
        std::shared_ptr<ThemeRecordingPlatform> platform = std::make_shared<ThemeRecordingPlatform>();
        std::shared_ptr<EventsService> events = std::make_shared<EventsService>();
        std::unique_ptr<SettingsService> settings =
            std::make_unique<SettingsService>(store, files, platform, events);

        // The store comes first because SettingsService::init() works from the versions and values
        // that the store holds. The flush at the end lets a test read Profiles.json as soon as the
        // constructor returns.
        Run()
        {
            runTask(store->init());
            runTask(settings->init());
            runTask(settings->flushProfileSave());
        }
        // Waits for a profile save that is still pending, so that the next Run reads a finished
        // file.
        ~Run() { runTask(settings->flushProfileSave()); }
    };

    // A file that cannot be opened gives empty bytes, the same as an empty file. A check that some
    // text is absent would pass on that too, so pair it with a check for text that must be there.
    [[nodiscard]] static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // ASSERT_TRUE needs a void function and leaves just this helper when it fails, not the calling
    // test. The file is closed on return, so a Run built next sees all the bytes.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Asks a temporary service for the folder, so the path is known before a Run exists.
    [[nodiscard]] static QString roaming(const QString &name)
    {
        return FilesService().roamingFolder() + QLatin1Char('/') + name;
    }
    [[nodiscard]] static QString local(const QString &name)
    {
        return FilesService().localFolder() + QLatin1Char('/') + name;
    }
};

TEST_F(SettingsFiles, AFreshInstallWritesBothVersionsAndAnEmptyProfileList)
{
    const Run run;
    // The settings files have a space after the colon, while Profiles.json is compact; the
    // expected texts depend on this.
    EXPECT_TRUE(read(local(QStringLiteral("LocalSettings.json"))).contains("\"SettingsVersionLocal\": 4"));
    EXPECT_TRUE(read(roaming(QStringLiteral("RoamedSettings.json"))).contains("\"SettingsVersionRoamed\": 3"));
    EXPECT_EQ(read(roaming(QStringLiteral("Profiles.json"))), QByteArrayLiteral("[]"));
    EXPECT_EQ(run.settings->theme(), AppTheme::System);
    EXPECT_EQ(run.settings->sessionMode(), SessionMode::Ask);
    EXPECT_EQ(run.settings->tagsPopup(), TagsPopupLocation::Middle);
    EXPECT_EQ(run.settings->profile(), nullptr);
}

TEST_F(SettingsFiles, ChoicesAndProfilesComeBackAtTheNextStart)
{
    QString uid;
    {
        // The inner block ends the first run: its destructor has to finish before next opens the
        // same files. The uid is declared outside to outlive it.
        const Run run;
        run.settings->setTheme(AppTheme::Dark);
        run.settings->setSessionMode(SessionMode::Always);
        run.settings->setSortByDefault(QStringLiteral("date_added"));
        run.settings->setDefaultZoom(150);
        const std::shared_ptr<ServerProfile> profile = run.settings->addProfile(
            QStringLiteral("Home"), QStringLiteral("http://nas:3000/"), QStringLiteral("key"), false);
        run.settings->setProfile(profile);
        uid = profile->uid();
        // One entry means that starting up applied no theme of its own and that setTheme() reached
        // the platform once.
        EXPECT_EQ(run.platform->themes, QList<AppTheme>{AppTheme::Dark});
        EXPECT_TRUE(read(local(QStringLiteral("LocalSettings.json"))).contains("\"Theme\": 1"))
            << "enumerations are written as numbers";
    }
    const Run next;
    EXPECT_EQ(next.settings->theme(), AppTheme::Dark);
    EXPECT_EQ(next.settings->sessionMode(), SessionMode::Always);
    EXPECT_EQ(next.settings->sortByDefault(), QStringLiteral("date_added"));
    EXPECT_EQ(next.settings->defaultZoom(), 150);
    ASSERT_NE(next.settings->profile(), nullptr);
    EXPECT_EQ(next.settings->profile()->uid(), uid);
    EXPECT_EQ(next.settings->profile()->serverApiKey(), QStringLiteral("key"));
}

TEST_F(SettingsFiles, StoringTheSameTwoPagesAgainStillWritesAndAnnounces)
{
    const Run run;
    QSignalSpy changed(run.settings.get(), &SettingsService::twoPagesChanged);
    QSignalSpy rebuild(run.events.get(), &EventsService::rebuildReaderImagesSetEvent);
    // False is already the default, so even this first call changes nothing, yet it counts as a
    // store and as a notice.
    run.settings->setTwoPages(false);
    // With the file gone, finding it again below proves that the second call wrote it.
    ASSERT_TRUE(QFile::remove(local(QStringLiteral("LocalSettings.json"))));
    run.settings->setTwoPages(false);
    EXPECT_TRUE(read(local(QStringLiteral("LocalSettings.json"))).contains("\"TwoPages\": false"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(rebuild.count(), 2);
}

TEST_F(SettingsFiles, AnOldInstallIsUpgradedOnDisk)
{
    // Local version 0 has every local step ahead of it: 300 moves from SpacebarScroll to
    // KeyboardScroll, and ImageCaching is dropped.
    write(local(QStringLiteral("LocalSettings.json")),
          QByteArrayLiteral("{\"SettingsVersionLocal\": 0, \"SpacebarScroll\": 300, \"ImageCaching\": true}"));
    // The old profiles are JSON text inside a JSON string, hence the doubled escaping.
    write(roaming(QStringLiteral("RoamedSettings.json")),
          QByteArrayLiteral(
              "{\"SettingsVersionRoamed\": 1, \"OpenNextArchive\": true, \"Profiles\": "
              "\"[{\\\"uid\\\":\\\"aaaaaaaa-0000-4000-8000-000000000001\\\",\\\"name\\\":\\\"Old\\\"}]\"}"));
    // The list on disk starts empty, so the one profile found later can have come just from the
    // roamed settings.
    write(roaming(QStringLiteral("Profiles.json")), QByteArrayLiteral("[]"));
    const Run run;

    EXPECT_EQ(run.settings->keyboardScroll(), 300);
    EXPECT_TRUE(run.settings->openPrevOrNext());
    const QByteArray localFile = read(local(QStringLiteral("LocalSettings.json")));
    EXPECT_FALSE(localFile.contains("SpacebarScroll"));
    EXPECT_FALSE(localFile.contains("ImageCaching"));
    EXPECT_TRUE(localFile.contains("\"SettingsVersionLocal\": 4"));
    const QByteArray roamedFile = read(roaming(QStringLiteral("RoamedSettings.json")));
    EXPECT_FALSE(roamedFile.contains("\"Profiles\""));
    EXPECT_FALSE(roamedFile.contains("OpenNextArchive"));
    EXPECT_TRUE(roamedFile.contains("\"SettingsVersionRoamed\": 3"));
    ASSERT_EQ(run.settings->profiles().size(), 1);
    const QByteArray profiles = read(roaming(QStringLiteral("Profiles.json")));
    // The old profile had no version; it is written with version 2 and keeps its uid and name.
    EXPECT_TRUE(profiles.startsWith(
        "[{\"version\":2,\"uid\":\"aaaaaaaa-0000-4000-8000-000000000001\",\"name\":\"Old\""));
}

} // namespace
