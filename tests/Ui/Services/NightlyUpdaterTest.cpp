/*
 * Runs the nightly AppImage updater against a fake feed and checks what each outcome returns and
 * what it leaves on disk. SetUp writes an old build, points APPIMAGE at it and swaps the program
 * starter for a recorder. The tests then shape the feed through its options, check for or install
 * an update, and compare result, progress, feed requests and the folder's contents. The
 * environment variable and the starter outlive the fixture object, so SetUp sets them for each
 * test and TearDown clears them.
 */
#include "Shared/Models/CheckForUpdatesResult.h"
#include "Shared/Models/UpdateResult.h"
#include "Shared/Services/SettingsService.h"
#include "Ui/App.h"
#include "Ui/Services/NightlyAppImageUpdatesService.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Ui/Pages/HostTabPageFixture.h"
#include "tools/FakeServer/FakeUpdateFeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::CheckForUpdatesResult;
using Shared::Models::UpdateResult;
using Shared::Models::Version;
using Tools::FakeUpdateFeed;
using Ui::Services::NightlyAppImageUpdatesService;

const QString updateError = QStringLiteral("An error ocurred while updating");
const QString notAnAppImage = QStringLiteral("Unable to update AppImage");
// 0750, as this user reads it back.
constexpr QFile::Permissions programMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
    | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup;

// The desktop's own updater in the program's window, connected, against the fake nightly feed; the running
// "AppImage" is a file in the test's home whose starts are only noted.
class NightlyUpdaterTest : public HostTabPageFixture
{
protected:
    // Puts the nightly updater behind the UpdatesService type. The helper updater() depends on
    // this: its cast gives null for any other implementation.
    void configure(Shared::Services::ServiceCollection &services) override
    {
        using namespace Shared::Services;
        services.replaceSingleton<UpdatesService, NightlyAppImageUpdatesService, PlatformService,
                                  ISettingsStorageService, SettingsService>();
    }

    void SetUp() override
    {
        HostTabPageFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the rest would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        RecordingDesktopPlatform::programVersion = Version(1, 2, 0, 0);
        m_feed = std::make_unique<FakeUpdateFeed>();
        ASSERT_TRUE(m_feed->start());
        m_folder = QDir(testHome()).filePath(QStringLiteral("Applications"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_program = QDir(m_folder).filePath(QStringLiteral("Tavrel-nightly.AppImage"));
        writeFile(m_program, m_oldBuild);
        ASSERT_TRUE(QFile::setPermissions(m_program, programMode));
        qputenv("APPIMAGE", m_program.toUtf8());
        // The starter captures this fixture, so TearDown has to drop it before the fixture is
        // destroyed. Returning true reports a successful start although nothing is launched.
        Ui::App::setProgramStarter([this](const QString &program, const QStringList &arguments) {
            // Program and arguments form one list, so an entry with a single element means a start
            // without arguments.
            m_started.append(QStringList{program} + arguments);
            return true;
        });
        openHostPage();
    }

    void TearDown() override
    {
        Ui::App::setProgramStarter({});
        qunsetenv("APPIMAGE");
        HostTabPageFixture::TearDown();
        // The feed goes last, so it is still there while the base class tears down.
        m_feed.reset();
    }

    [[nodiscard]] static std::shared_ptr<NightlyAppImageUpdatesService> updater()
    {
        return std::dynamic_pointer_cast<NightlyAppImageUpdatesService>(
            Shared::Services::Service::resolve<Shared::Services::UpdatesService>());
    }

    // An empty address selects the fake feed, so this helper cannot be used to set no address at
    // all.
    void useFeed(const QString &address = {})
    {
        m_settings->setUpdateFeedAddress(address.isEmpty() ? m_feed->baseUrl().toString() : address);
    }

    // Runs the installation to its end, noting its progress.
    UpdateResult install()
    {
        // Cleared first, so that a test installing in a loop sees only the steps of the latest
        // run.
        m_progress.clear();
        return runTask(updater()->downloadAndInstall([this](double step) { m_progress.append(step); }, {}));
    }

    [[nodiscard]] QStringList folder() const
    {
        // Hidden and system entries are listed too, so a dot file or a dangling link left behind
        // would show. Sorting by name makes two listings comparable.
        return QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }

    // A failed assertion here returns from this helper only; the calling test carries on with its
    // next line.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A file that cannot be opened reads as empty, which then differs from the build a test
    // expects.
    [[nodiscard]] static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Counts since the log was last cleared, which is why the tables clear it for each case.
    [[nodiscard]] int feedRequests() const { return int(m_feed->http().requestLog().size()); }

    std::unique_ptr<FakeUpdateFeed> m_feed;
    QString m_folder;
    QString m_program;
    const QByteArray m_oldBuild = FakeUpdateFeed::appImage(QByteArrayLiteral("the build that runs"));
    QList<QStringList> m_started;
    QList<double> m_progress;
};

TEST_F(NightlyUpdaterTest, TheCheckComparesTheFeedsVersionAndAsksNobodyWithoutAFeed)
{
    const struct
    {
        const char *what;
        QString address; // "feed": the fake feed's
        QByteArray version;
        bool found;
        // Set only when the feed's version is newer. The same or an older version leaves it empty
        // and is no error either: the code stays 0.
        std::optional<Version> target;
        int code;
        bool asked;
    } cases[] = {
        {"no feed address", QString(), "1.3.0.0", false, std::nullopt, 0, false},
        {"the same version", QStringLiteral("feed"), "1.2.0.0", false, std::nullopt, 0, true},
        {"an older one", QStringLiteral("feed"), "1.1.9", false, std::nullopt, 0, true},
        {"a newer one with a line break", QStringLiteral("feed"), "1.2.0.1\n", true, Version(1, 2, 0, 1), 0, true},
        {"blanks around the numbers", QStringLiteral("feed"), " 1 . 3 \r\n", true, Version(1, 3), 0, true},
        {"not a version", QStringLiteral("feed"), "<html>soon</html>", false, std::nullopt, EBADMSG, true},
        // Plain HTTP off this machine is never asked.
        {"plain http elsewhere", QStringLiteral("http://192.0.2.7/"), "1.3.0.0", false, std::nullopt,
         EPROTONOSUPPORT, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the current options, so only the version differs between cases.
        FakeUpdateFeed::Options options = m_feed->options();
        options.version = c.version;
        m_feed->setOptions(options);
        m_feed->http().clearRequestLog();
        // Set directly instead of through useFeed(), which would turn the empty address of the
        // first case into the fake feed's.
        m_settings->setUpdateFeedAddress(c.address == QStringLiteral("feed") ? m_feed->baseUrl().toString()
                                                                              : c.address);
        const CheckForUpdatesResult result = runTask(updater()->checkForUpdates());
        EXPECT_EQ(result.result, c.found);
        EXPECT_EQ(result.target, c.target);
        EXPECT_EQ(result.errorCode, c.code);
        // Ties message to code: there is a text exactly when the code is not 0.
        EXPECT_EQ(result.errorMessage.isEmpty(), c.code == 0) << result.errorMessage.toStdString();
        EXPECT_EQ(feedRequests() > 0, c.asked);
    }

    // The feed gone: the failure's code and message.
    useFeed();
    // Stopped only after useFeed() has taken its address, so the check goes to a server that no
    // longer answers.
    m_feed->http().stop();
    const CheckForUpdatesResult offline = runTask(updater()->checkForUpdates());
    EXPECT_FALSE(offline.result);
    EXPECT_EQ(offline.errorCode, EIO);
    EXPECT_FALSE(offline.errorMessage.isEmpty());
}

// What a failed installation finds: the running file as it was, with its mode, nothing beside it, nothing
// started and the window still open.
TEST_F(NightlyUpdaterTest, AFailedInstallationLeavesTheRunningProgramAsItWas)
{
    // The repeated text has 15 bytes, so 5000 of them give 75,000 bytes of content, and a cut at
    // half the size falls well inside the download.
    const QByteArray build = FakeUpdateFeed::appImage(QByteArrayLiteral("the next build ").repeated(5000));
    const QString shellScript = QDir(m_folder).filePath(QStringLiteral("tavrel.sh"));
    writeFile(shellScript, "#!/bin/sh\nexec tavrel\n");
    // A second server counts as another origin. Its request log stays empty only if the redirect
    // to it is not followed.
    Tools::FakeHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.start());

    const struct
    {
        const char *what;
        std::function<void(FakeUpdateFeed::Options &)> feed;
        std::optional<QString> appImage; // none: unset
        int code;
        QString message;
        // Shows how far a run got: a cut download stops at 0.1, a wrong digest after 0.4, and a
        // build that is no AppImage passes the digest and stops after 0.6.
        QList<double> progress;
        bool asked;
    } cases[] = {
        {"a wrong digest", [](FakeUpdateFeed::Options &o) { o.wrongDigest = true; }, m_program, 1,
         QStringLiteral("Hash mismatch. Got %1, expected %2.")
             .arg(FakeUpdateFeed::digest(build), FakeUpdateFeed::digest(build + "tampered")),
         {0.1, 0.4}, true},
        {"no APPIMAGE", {}, std::nullopt, 3, notAnAppImage, {}, false},
        {"an empty APPIMAGE", {}, QString(), 3, notAnAppImage, {}, false},
        {"APPIMAGE names a shell script", {}, shellScript, 3, notAnAppImage, {}, false},
        {"APPIMAGE names a folder", {}, m_folder, 3, notAnAppImage, {}, false},
        {"APPIMAGE names nothing", {}, m_program + QStringLiteral(".gone"), 3, notAnAppImage, {}, false},
        {"the download cut midway", [&](FakeUpdateFeed::Options &o) { o.cutProgramAt = build.size() / 2; },
         m_program, EIO, updateError, {0.1}, true},
        {"the download sent to another origin",
         [&](FakeUpdateFeed::Options &o) { o.redirectProgramTo = elsewhere.baseUrl().resolved(QUrl(QStringLiteral("b"))); },
         m_program, EIO, updateError, {0.1}, true},
        {"the feed's build is no AppImage", [](FakeUpdateFeed::Options &o) { o.program = "#!/bin/sh\n"; },
         m_program, ENOEXEC, updateError, {0.1, 0.4, 0.6}, true},
    };
    useFeed();
    // Taken after the shell script is written, so the script belongs to the expected listing.
    const QStringList before = folder();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh options for each case, so the fault set by one does not carry over into the next.
        FakeUpdateFeed::Options options;
        options.program = build;
        if (c.feed)
            c.feed(options);
        m_feed->setOptions(options);
        m_feed->http().clearRequestLog();
        if (c.appImage)
            qputenv("APPIMAGE", c.appImage->toUtf8());
        else
            qunsetenv("APPIMAGE");

        const UpdateResult result = install();
        EXPECT_FALSE(result.result);
        EXPECT_EQ(result.errorCode, c.code);
        EXPECT_EQ(result.errorMessage, c.message);
        // As vectors: Qt 6.4 compares an empty list with an unallocated one through memcmp on a null pointer.
        EXPECT_EQ(std::vector<double>(m_progress.cbegin(), m_progress.cend()),
                  std::vector<double>(c.progress.cbegin(), c.progress.cend()));
        EXPECT_EQ(feedRequests() > 0, c.asked);
        EXPECT_EQ(readFile(m_program), m_oldBuild);
        EXPECT_EQ(QFile::permissions(m_program), programMode);
        EXPECT_EQ(folder(), before);
        // The busy state must end with a failure as well, or the next case would be refused with
        // EBUSY.
        EXPECT_FALSE(updater()->installing());
    }
    EXPECT_TRUE(elsewhere.requestLog().isEmpty()) << "nothing was fetched from another origin";
    EXPECT_TRUE(m_started.isEmpty());
    EXPECT_FALSE(Ui::App::instance()->closing());
    EXPECT_FALSE(Ui::App::instance()->closeAllowed());
}

TEST_F(NightlyUpdaterTest, AGoodInstallationReplacesTheFileKeepsItsModeAndStartsItAfterSavingTheSession)
{
    const QByteArray build = FakeUpdateFeed::appImage(QByteArrayLiteral("the next build ").repeated(5000));
    FakeUpdateFeed::Options options;
    options.program = build;
    m_feed->setOptions(options);
    useFeed();
    // Started through a link, as a desktop entry may do: the file behind it is the one replaced.
    const QString link = QDir(m_folder).filePath(QStringLiteral("tavrel"));
    ASSERT_TRUE(QFile::link(m_program, link));
    qputenv("APPIMAGE", link.toUtf8());
    // A leftover of an interrupted run where the download goes, pointing elsewhere: it is not written through.
    const QString elsewhere = QDir(testHome()).filePath(QStringLiteral("notes.txt"));
    // Its content is compared after the installation: writing through the link would have replaced
    // it with the downloaded build.
    writeFile(elsewhere, "mine");
    ASSERT_TRUE(QFile::link(elsewhere, NightlyAppImageUpdatesService::downloadPathFor(m_program)));
    const std::optional<QString> session = m_session->sessionPath(m_settings->profile()->uid());
    ASSERT_TRUE(session.has_value());
    // Removed beforehand, so finding it at the end proves that the installation saved the session.
    QFile::remove(*session);

    const UpdateResult result = install();
    EXPECT_EQ(readFile(elsewhere), "mine");
    EXPECT_TRUE(result.result) << result.errorMessage.toStdString();
    EXPECT_EQ(result.errorCode, 0);
    EXPECT_EQ(m_progress, (QList<double>{0.1, 0.4, 0.6, 1.0}));
    EXPECT_EQ(readFile(m_program), build);
    EXPECT_EQ(QFile::permissions(m_program), programMode);
    // The link itself survives; replacing it instead of its target would have left a regular file
    // here and the old build behind it.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(folder(), (QStringList{QStringLiteral("Tavrel-nightly.AppImage"), QStringLiteral("tavrel")}));
    // The new file, on its own, once; the window closes for good with the session on disk.
    ASSERT_EQ(m_started.size(), 1);
    // One element, so no arguments, and the resolved path of the program, not the link named by
    // APPIMAGE.
    EXPECT_EQ(m_started.at(0), QStringList{QFileInfo(m_program).canonicalFilePath()});
    EXPECT_TRUE(Ui::App::instance()->closeAllowed());
    EXPECT_TRUE(QFileInfo::exists(*session));
}

TEST_F(NightlyUpdaterTest, ASecondInstallationWhileOneRunsIsRefused)
{
    useFeed();
    FakeUpdateFeed::Options options;
    // The wrong digest makes the first run end with code 1, which cannot be mistaken for the EBUSY
    // of the second, and keeps the old build in place.
    options.wrongDigest = true;
    m_feed->setOptions(options);
    // The task runs up to its first suspension within this call, so installing() is already true
    // on the next line. It is held here and finished further down.
    QCoro::Task<UpdateResult> first = updater()->downloadAndInstall({}, {});
    ASSERT_TRUE(updater()->installing());
    const UpdateResult second = runTask(updater()->downloadAndInstall({}, {}));
    EXPECT_FALSE(second.result);
    EXPECT_EQ(second.errorCode, EBUSY);

    // The refused call must not disturb the running one, which still reaches its own result and
    // then ends the busy state.
    EXPECT_EQ(runTask(std::move(first)).errorCode, 1);
    EXPECT_FALSE(updater()->installing());
    EXPECT_EQ(readFile(m_program), m_oldBuild);
}

} // namespace
} // namespace Tavrel::Testing
