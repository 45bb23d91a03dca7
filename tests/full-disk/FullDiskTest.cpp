// Every kind of file the program writes, tried through the program's own path on a file system filled to the
// last byte: the old file stays byte for byte, no temporary file is left beside it, and the user hears of it
// once with the system's reason, or, where nobody waits for the write, the program goes on with what it holds.
// Each kind is tried with content small enough to wait in the save file's buffer (the failure comes when
// commit() flushes it) and with content that fails while it is written.

#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Http/HttpClient.h"
#include "Shared/Models/DownloadPayload.h"
#include "Shared/Services/FileAccessError.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/SessionService.h"
#include "Shared/ViewModels/Base/ArchiveBaseViewModel.h"
#include "Shared/ViewModels/SettingsPageViewModel.h"
#include "Ui/Services/ArchiveDownload.h"
#include "Ui/Services/BookmarksFile.h"
#include "Ui/Services/FileDialogService.h"
#include "Ui/App.h"
#include "Ui/Views/Tabs/Content/Bookmarks.h"
#include "tests/Shared/Images/LibraryImageProcessing.h"
#include "tests/Shared/Settings/SettingsTestSupport.h"
#include "tests/Shared/ViewModels/Support/RecordingPlatform.h"
#include "tests/Ui/Support/ConnectedLibraryFixture.h"
#include "tests/full-disk/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>

#include <functional>

namespace Tavrel::Testing {

namespace {

using Shared::Messages::Notification;
using Shared::Messages::NotificationSeverity;
using Shared::Models::BookmarkedArchive;
using Shared::Models::DownloadPayload;
using Shared::Services::FileAccessError;
using Shared::Services::ImagesService;
using Shared::Services::Service;
using Ui::Services::ArchiveDownload;
using Ui::Services::FileDialogService;
using Ui::Services::SaveFileOptions;

const QString noSpace = QStringLiteral("No space left on device");

// Well above the save file's buffer, so that the write itself fails.
constexpr qsizetype largeSize = 200 * 1024;

enum class Size
{
    // Fails when commit() flushes the buffer.
    Small,
    // Fails in write().
    Large,
    // Fails in write() after a part of it went in, on a disk with a little room left.
    LargeWithRoomLeft,
};
constexpr Size everySize[] = {Size::Small, Size::Large, Size::LargeWithRoomLeft};

// Less than the large content, more than a page.
constexpr qint64 roomLeft = 3 * 4096;

const char *sizeName(Size size)
{
    switch (size) {
    case Size::Small:
        return "small (fails at commit)";
    case Size::Large:
        return "large (fails while written)";
    case Size::LargeWithRoomLeft:
        return "large, with a little room left (fails part-way)";
    }
    return "";
}

// The connected library of the end-to-end fixtures with every folder the program writes to on the small file
// system: settings, profiles, the session, the index cache and thumbnails, and the folder the user saves to.
// Downloads wait in the cache folder, on another file system, so that a saved archive is copied.
class FullDisk : public ConnectedLibraryFixture
{
protected:
    void SetUp() override
    {
        if (SmallDisk::path().isEmpty())
            GTEST_SKIP() << "No small file system could be mounted, so no disk can be filled: "
                         << SmallDisk::whyNone().toStdString();
        m_root = SmallDisk::path() + QStringLiteral("/home");
        ASSERT_TRUE(QDir().mkpath(m_root));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_root + QStringLiteral("/data")));
        m_saved = m_root + QStringLiteral("/Saved");
        ASSERT_TRUE(QDir().mkpath(m_saved));
        ConnectedLibraryFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_files->localFolder().startsWith(m_root));
        ASSERT_TRUE(m_files->roamingFolder().startsWith(m_root));
    }

    void TearDown() override
    {
        FileDialogService::setSaveHandler({});
        SmallDisk::unfill();
        if (m_root.isEmpty())
            return;
        if (m_settings)
            ConnectedLibraryFixture::TearDown();
        QDir(m_root).removeRecursively();
    }

    void configure(Shared::Services::ServiceCollection &services) override
    {
        services.addSingleton<Shared::Services::ImageProcessingService>(std::make_shared<LibraryImageProcessing>());
    }

    // Runs `act` with the disk full (for LargeWithRoomLeft, nearly) and checks that every file is as it was and
    // nothing was added.
    void whileFull(const std::function<void()> &act, Size size = Size::Small)
    {
        run(m_settings->flushProfileSave());
        const QMap<QString, QByteArray> before = SmallDisk::contents(m_root);
        m_notifications.clear();
        ASSERT_TRUE(SmallDisk::fill(size == Size::LargeWithRoomLeft ? roomLeft : 0));
        act();
        const QMap<QString, QByteArray> after = SmallDisk::contents(m_root);
        SmallDisk::unfill();
        EXPECT_EQ(after.keys(), before.keys()) << "a file was added or lost";
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_TRUE(after.value(it.key()) == it.value())
                << it.key().toStdString() << " changed: " << it.value().size() << " bytes before, "
                << after.value(it.key()).size() << " after";
    }

    // The one notification of the failure: an error that gives the system's reason.
    void expectToldOnce(const QString &title)
    {
        const QList<Notification> told = m_notifications.received();
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0].title, title);
        EXPECT_EQ(told[0].severity, NotificationSeverity::Error);
        EXPECT_TRUE(told[0].content.contains(noSpace)) << told[0].content.toStdString();
    }

    static QString text(Size size, QChar fill = u'x')
    {
        return QString(size == Size::Small ? 64 : largeSize, fill);
    }

    QString m_root;
    QString m_saved;
};

TEST_F(FullDisk, ASettingThatCannotBeSavedRaisesIsToldAndLeavesBothFiles)
{
    for (const Size size : everySize) {
        SCOPED_TRACE(sizeName(size));
        m_settings->setUpdateFeedAddress(text(size, u'a'));
        whileFull([&] {
            EXPECT_THROW(m_settings->setUpdateFeedAddress(text(size, u'b')), FileAccessError);
            expectToldOnce(QStringLiteral("Settings could not be saved"));
        }, size);
        // The change is kept, and the next save with room writes it.
        EXPECT_EQ(m_settings->updateFeedAddress(), text(size, u'b'));
        m_settings->setReadRtl(true);
        EXPECT_TRUE(Ui::Services::SettingsStorageService(m_files).localValue(QStringLiteral("UpdateFeedAddress"))
                        .toString() == text(size, u'b'));
    }
}

TEST_F(FullDisk, AProfileSaveThatFailsIsToldAndLeavesTheFile)
{
    for (const Size size : everySize) {
        SCOPED_TRACE(sizeName(size));
        whileFull([&] {
            m_settings->addProfile(text(size), QStringLiteral("http://127.0.0.1:1/"), QString(), false);
            run(m_settings->flushProfileSave());
            expectToldOnce(QStringLiteral("Profiles could not be saved"));
        }, size);
        // Saved in full once there is room.
        run(m_settings->flushProfileSave());
        m_settings->requestProfileSave();
        run(m_settings->flushProfileSave());
        EXPECT_TRUE(Ui::Services::FilesService::readFileNow(m_settings->profilesPathLocation()).contains(text(size)));
    }
}

// The session is saved when the program ends or switches profile; a save that fails is raised to that flow,
// which says so with the reason (closing asks whether to close without it, below).
TEST_F(FullDisk, ASessionThatCannotBeSavedRaisesTheReasonAndKeepsBothFormerSessions)
{
    Shared::Services::SessionService session(m_files, m_tabs, m_settings, m_archives);
    run(session.suspend());
    run(session.suspend());
    const std::optional<QString> file = session.sessionPath(m_profile->uid());
    ASSERT_TRUE(file);
    ASSERT_TRUE(QFileInfo::exists(*file + QStringLiteral(".old")));
    whileFull([&] {
        try {
            run(session.suspend());
            ADD_FAILURE() << "the save said nothing";
        } catch (const FileAccessError &error) {
            EXPECT_EQ(error.reason(), noSpace);
        }
        EXPECT_TRUE(m_notifications.received().isEmpty());
    });
    EXPECT_TRUE(run(session.loadSession()).has_value());
}

// Closing on a full disk asks once, with the system's reason, whether to close without the session: "Cancel"
// keeps the window for another try, "Close anyway" closes, and neither writes a byte.
class FullDiskOnClose : public FullDisk
{
protected:
    void configure(Shared::Services::ServiceCollection &services) override
    {
        FullDisk::configure(services);
        services.replaceSingleton<Shared::Services::PlatformService>(m_platform);
    }

    std::shared_ptr<RecordingPlatform> m_platform = std::make_shared<RecordingPlatform>();
};

TEST_F(FullDiskOnClose, ClosingAsksWithTheReasonAndClosesWithoutTheSessionOnlyWhenTold)
{
    using Shared::Models::IDialogResult;
    run(Service::resolve<Shared::Services::SessionService>()->suspend());
    struct Case
    {
        const char *name;
        IDialogResult answer;
        bool closed;
    };
    const Case cases[] = {
        {"Cancel", IDialogResult::None, false},
        {"Close anyway", IDialogResult::Primary, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Ui::App app;
        QSignalSpy completed(&app, &Ui::App::closeCompleted);
        m_platform->questions.clear();
        m_platform->answers = {c.answer};
        whileFull([&] {
            run(app.saveAndClose());
            ASSERT_EQ(m_platform->questions.size(), 1);
            const RecordingPlatform::Question &question = m_platform->questions.first();
            EXPECT_EQ(question.title, QStringLiteral("The session could not be saved"));
            EXPECT_EQ(question.primary, QStringLiteral("Close anyway"));
            EXPECT_EQ(question.close, QStringLiteral("Cancel"));
            EXPECT_TRUE(question.content.toString().startsWith(noSpace)) << question.content.toString().toStdString();
            EXPECT_TRUE(m_notifications.received().isEmpty());
        });
        EXPECT_EQ(app.closeAllowed(), c.closed);
        EXPECT_EQ(completed.count(), c.closed ? 1 : 0);
        EXPECT_FALSE(app.closing());
    }
}

// Nobody waits for the index cache: a refresh that cannot write it goes to the crash reporter, keeps the old
// files for the next start and shows the library it fetched.
TEST_F(FullDisk, AnIndexCacheThatCannotBeWrittenKeepsTheOldFilesAndTheLibraryShows)
{
    m_server->library().updateArchive(m_server->library().archives().first().id,
                                      [](Tools::FakeArchive &a) { a.title = QString(largeSize, u'T'); });
    whileFull([&] {
        CrashLog crashes;
        run(m_archives->reloadArchives(true));
        EXPECT_FALSE(crashes.places().isEmpty());
        for (const QString &place : crashes.places())
            EXPECT_TRUE(place.startsWith(QStringLiteral("writing the archive cache file "))) << place.toStdString();
        EXPECT_TRUE(m_notifications.received().isEmpty());
    });
    EXPECT_EQ(m_archives->archives()->size(), m_server->library().archives().size());
    EXPECT_EQ(m_archives->getArchive(m_server->library().archives().first().id)->title, QString(largeSize, u'T'));
}

// Nobody waits for a thumbnail's file either: the thumbnail is shown from memory, the file it replaces stays,
// and the next start fetches it again.
TEST_F(FullDisk, AThumbnailFileThatCannotBeWrittenLeavesTheOldOneAndTheThumbnailIsShown)
{
    const auto images = std::make_shared<ImagesService>(m_files, std::make_shared<LibraryImageProcessing>());
    const QString id = m_server->library().archives().first().id;
    m_server->library().updateArchive(id, [](Tools::FakeArchive &a) { a.thumbnailReady = true; });
    const std::optional<QString> file = images->thumbnailPath(id, 0);
    ASSERT_TRUE(file);
    ASSERT_TRUE(ImagesService::writeThumbnailFile(*file, QByteArrayLiteral("an older cover")).isEmpty());
    whileFull([&] {
        CrashLog crashes;
        const std::optional<QByteArray> shown = run(images->getThumbnailCached(id, 0, true));
        ASSERT_TRUE(shown);
        EXPECT_NE(*shown, QByteArrayLiteral("an older cover"));
        run(images->waitForThumbnailWrites());
        EXPECT_EQ(crashes.places(), QStringList{QStringLiteral("writing a cached thumbnail")});
        EXPECT_TRUE(m_notifications.received().isEmpty());
    });
    // The writer the write behind uses, with every size.
    for (const Size size : everySize) {
        whileFull([&] { EXPECT_EQ(ImagesService::writeThumbnailFile(*file, text(size).toUtf8()), noSpace); }, size);
    }
}

TEST_F(FullDisk, ABookmarksExportThatFailsIsToldAndLeavesTheFileThere)
{
    const QString path = m_saved + QStringLiteral("/bookmarks.json");
    ASSERT_TRUE(Ui::Services::BookmarksFile::writeFile(path, {}).isEmpty());
    FileDialogService::setSaveHandler([path](SaveFileOptions) -> QCoro::Task<QString> { co_return QString(path); });
    Ui::Views::Tabs::Content::Bookmarks tab;
    for (const Size size : everySize) {
        SCOPED_TRACE(sizeName(size));
        QList<std::shared_ptr<BookmarkedArchive>> bookmarks;
        for (int i = 0; i < (size == Size::Small ? 1 : 4000); ++i)
            bookmarks.append(std::make_shared<BookmarkedArchive>(QString::number(i).rightJustified(40, u'0'), 1, 9));
        m_profile->setBookmarks(bookmarks);
        whileFull([&] {
            run(tab.exportBookmarks());
            expectToldOnce(QStringLiteral("An error occurred while exporting bookmarks"));
        }, size);
    }
}

TEST_F(FullDisk, AnArchiveThatCannotBeSavedIsToldAndLeavesTheFileThere)
{
    const QString path = m_saved + QStringLiteral("/saved.cbz");
    ASSERT_TRUE(Shared::Models::DownloadPayload(QByteArrayLiteral("an older archive"), QStringLiteral("saved"),
                                                QStringLiteral(".cbz"))
                    .saveTo(path)
                    .isEmpty());
    FileDialogService::setSaveHandler([path](SaveFileOptions) -> QCoro::Task<QString> { co_return QString(path); });
    Shared::ViewModels::Base::ArchiveBaseViewModel vm(m_settings, m_archives, m_api,
                                                      Service::resolve<Shared::Services::PlatformService>(), m_tabs);
    const auto record = m_archives->getArchive(m_server->library().archives().first().id);
    ASSERT_TRUE(record);
    vm.setArchive(*record);
    vm.setControlsEnabled(true);
    whileFull([&] {
        run(ArchiveDownload::saveAsync(vm));
        expectToldOnce(QStringLiteral("The archive could not be saved"));
    });
    // A payload in memory and one copied from the download cache on another file system, the way the flow
    // writes them.
    for (const auto &[inFile, size] : {std::pair(false, Size::Large), std::pair(false, Size::LargeWithRoomLeft),
                                       std::pair(true, Size::Large), std::pair(true, Size::LargeWithRoomLeft)}) {
        SCOPED_TRACE(std::string(inFile ? "copied from a file, " : "from memory, ") + sizeName(size));
        const QByteArray content(largeSize, 'z');
        DownloadPayload payload(content, QStringLiteral("saved"), QStringLiteral(".cbz"));
        if (inFile) {
            const QString cached = DownloadPayload::temporaryDownloadPath();
            ASSERT_TRUE(DownloadPayload(content, QStringLiteral("x"), QStringLiteral(".cbz")).saveTo(cached).isEmpty());
            payload = DownloadPayload::fromFile(cached, QStringLiteral("saved"), QStringLiteral(".cbz"));
            ASSERT_FALSE(ArchiveDownload::canMove(payload, path));
        }
        whileFull([&] {
            const QString error = ArchiveDownload::writePayload(payload, path);
            EXPECT_TRUE(error.contains(noSpace)) << error.toStdString();
        }, size);
    }
}

// A download written straight where it goes: the reply that runs out of room, at its end or part-way, ends as a
// failed exchange with the system's reason, and no part of it is left.
TEST_F(FullDisk, ADownloadThatRunsOutOfRoomGivesTheSystemsReasonAndLeavesNoFile)
{
    for (const Size size : everySize) {
        SCOPED_TRACE(sizeName(size));
        const QByteArray content = text(size, u'd').toLatin1();
        m_server->http().route("GET", QStringLiteral("/full-disk/download"), [content](const Tools::FakeRequest &) {
            return Tools::FakeResponse::bytes(content, "application/octet-stream");
        });
        Shared::Http::HttpClient client;
        Shared::Http::HttpRequest request(m_server->baseUrl().resolved(QUrl(QStringLiteral("/full-disk/download"))));
        request.downloadPath = m_saved + QStringLiteral("/download.cbz");
        whileFull([&] {
            const Shared::Http::HttpResponse response = waitFor(client.send(request));
            EXPECT_TRUE(response.isTransportError());
            EXPECT_TRUE(response.error.contains(noSpace)) << response.error.toStdString();
            EXPECT_TRUE(response.error.contains(request.downloadPath)) << response.error.toStdString();
        }, size);
    }
}

TEST_F(FullDisk, ADatabaseBackupThatCannotBeSavedIsToldAndLeavesTheFileThere)
{
    const QString path = m_saved + QStringLiteral("/database_backup.json");
    ASSERT_TRUE(DownloadPayload(QByteArrayLiteral("{}"), QStringLiteral("backup"), QStringLiteral(".json"))
                    .saveTo(path)
                    .isEmpty());
    auto settingsPage = Service::resolve<Shared::ViewModels::SettingsPageViewModel>();
    settingsPage->setSaveLocation([path](QString, QString) -> QCoro::Task<QString> { co_return QString(path); });
    for (const Size size : everySize) {
        SCOPED_TRACE(sizeName(size));
        // The fake server's backup holds the library's titles.
        m_server->library().updateArchive(m_server->library().archives().first().id,
                                          [size](Tools::FakeArchive &a) { a.title = text(size); });
        whileFull([&] {
            run(settingsPage->backUpDatabase());
            expectToldOnce(QString::fromLatin1(Shared::ViewModels::SettingsPageViewModel::backupNotSavedTitle));
        }, size);
    }
}

} // namespace

} // namespace Tavrel::Testing
