/*
 * Checks how a downloaded archive reaches the file the user picked, first for a single write and
 * then through the whole save flow. The write tests build payloads in memory or in a cache file,
 * then compare the target and list its folder. The flow tests put a handler in place of the save
 * dialog; it records what it was asked and returns a prepared answer, which must be set before the
 * flow runs. The flow downloads first, asks second and writes last, and separate tests break it at
 * each stage. The handler is set statically, so it has to be removed after every flow test.
 */
#include "Ui/Services/ArchiveDownload.h"

#include "Shared/Services/PlatformService.h"
#include "Shared/ViewModels/Base/ArchiveBaseViewModel.h"
#include "Ui/Services/FileDialogService.h"
#include "tests/Ui/Services/DownloadFixture.h"
#include "tests/Ui/Support/PermissionsBind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace Tavrel::Testing {

using Shared::Messages::NotificationSeverity;
using Shared::Models::DownloadPayload;
using Shared::ViewModels::Base::ArchiveBaseViewModel;
using Ui::Services::ArchiveDownload;
using Ui::Services::FileDialogService;
using Ui::Services::SaveFileOptions;

namespace {

// A file that cannot be opened reads as empty, so a missing file fails a comparison with non-empty
// content but looks the same as an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because the ASSERT macros need that. A fatal failure leaves only this helper; the
// caller carries on with its next statement.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Content that shows a piece out of place: every 4-byte word holds its own offset.
QByteArray patterned(qint64 size)
{
    // The bytes may start uninitialized because the loop below sets every one of them.
    QByteArray bytes(size, Qt::Uninitialized);
    // Each word holds its index in little-endian order. Byte 1025 belongs to word 256 and is its
    // second byte, so it becomes 256 >> 8 = 1. Two swapped or repeated blocks therefore differ
    // from the expected content, which a constant fill would not show.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i / 4 >> (8 * (i % 4))) & 0xff);
    return bytes;
}

// Puts the content in a file at the path the payload class itself hands out, so the payload starts
// in the real download cache and the choice between moving and copying is the one the program
// would make.
DownloadPayload filePayload(const QByteArray &content)
{
    const QString temporary = DownloadPayload::temporaryDownloadPath();
    writeFile(temporary, content);
    return DownloadPayload::fromFile(temporary, QStringLiteral("archive"), QStringLiteral(".cbz"));
}

// Compares the device numbers from stat, since a rename works only within one file system. A path
// that stat cannot read gives false, the same answer as two different devices.
bool sameDevice(const QString &a, const QString &b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev;
}

} // namespace

// Writing a payload where the user chose, in memory or in a download file, moved or copied.
TEST(ArchiveDownloadWrite, EveryKindOfPayloadLandsWholeInTheChosenFile)
{
    // 3 MiB plus 12345 bytes is 3158073, an odd size. No even block size divides it, so a write in
    // such blocks has to handle a short last one.
    const QByteArray content = patterned((qint64(3) << 20) + 12345);
    const QString home = QDir::homePath();
    // A copy needs a folder on another file system than the download cache; /dev/shm is one on most machines.
    const QString elsewhere = QStringLiteral("/dev/shm");
    // Only the folder of this path matters here; it tells which file system the cache is on.
    const QString cache = QFileInfo(DownloadPayload::temporaryDownloadPath()).absolutePath();

    struct Case
    {
        const char *what;
        // True puts the content in a cache file first; false keeps it in memory, where there is
        // nothing to move.
        bool inFile;
        QString folder;
        bool replacesExisting;
    };
    QList<Case> cases{
        {"in memory", false, home, false},
        {"in memory over an existing file", false, home, true},
        {"in a file, moved", true, home, false},
        {"in a file, moved over an existing file", true, home, true},
    };
    // Without a writable folder on a second file system the copy case is left out, and the other
    // four still run.
    const bool copies = QFileInfo(elsewhere).isWritable() && !sameDevice(elsewhere, cache);
    if (copies)
        cases.append({"in a file, copied to another file system", true, elsewhere, true});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets its own folder, removed at the end of the iteration, so the listing at
        // the end cannot pick up files from an earlier case.
        QTemporaryDir folder(c.folder + QStringLiteral("/tavrel-download-XXXXXX"));
        ASSERT_TRUE(folder.isValid());
        const QString target = folder.filePath(QStringLiteral("chosen.cbz"));
        if (c.replacesExisting)
            writeFile(target, QByteArrayLiteral("an older file, longer than nothing"));
        DownloadPayload payload = c.inFile ? filePayload(content)
                                           : DownloadPayload(content, QStringLiteral("archive"), QStringLiteral(".cbz"));
        // Asked before the write, while the payload's file is still where it was made. The answer
        // also decides below whether progress must have been reported.
        const bool moves = ArchiveDownload::canMove(payload, target);
        // Expects the cache and the home folder to share a file system: a file payload bound for
        // home moves, while one bound for the other file system, or one in memory, does not.
        EXPECT_EQ(moves, c.inFile && c.folder == home);
        qint64 lastWritten = 0;
        qint64 lastTotal = 0;
        const QString error = ArchiveDownload::writePayload(payload, target, [&](qint64 written, qint64 total) {
            // Starting from 0, the first report must already count some bytes, and a repeated or
            // falling count fails.
            EXPECT_GT(written, lastWritten);
            lastWritten = written;
            lastTotal = total;
        });
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(fileBytes(target), content);
        if (!moves) {
            // A copy reports its way to the end.
            EXPECT_EQ(lastWritten, content.size());
            EXPECT_EQ(lastTotal, content.size());
        }
        // Nothing but the chosen file is left in the folder.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("chosen.cbz")});
    }
}

// Takes write permission from the folder, not from the file in it, and tries new and existing
// names with both kinds of payload. Each refused write must give a reason and leave the folder's
// listing and the old file as they were.
TEST(ArchiveDownloadWrite, ARefusedWriteSaysWhyAndLeavesNothingBehind)
{
    const QByteArray content = patterned(qint64(1) << 20);
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/tavrel-readonly-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("kept.cbz"));
    writeFile(existing, QByteArrayLiteral("the file that was there"));
    // Creating, renaming and deleting entries need write permission on the folder; read and
    // execute are kept so that the test can still list it and read the file.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    struct Case
    {
        const char *what;
        bool inFile;
        QString name;
    };
    const QList<Case> cases{
        {"in memory, a new file", false, QStringLiteral("new.cbz")},
        {"in memory, over a file", false, QStringLiteral("kept.cbz")},
        {"in a file, a new file", true, QStringLiteral("new.cbz")},
        {"in a file, over a file", true, QStringLiteral("kept.cbz")},
    };
    {
        PermissionsBind bind;
        // Root is not held back by permission bits, and the write would then succeed. The cases
        // run only if the bind reports that it is active.
        ASSERT_TRUE(bind.active());
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            DownloadPayload payload = c.inFile ? filePayload(content)
                                               : DownloadPayload(content, QStringLiteral("a"), QStringLiteral(".cbz"));
            const QString error = ArchiveDownload::writePayload(payload, folder.filePath(c.name));
            // The first letter is left out so that both "Permission" and "permission" match.
            EXPECT_TRUE(error.contains(QStringLiteral("ermission"))) << error.toStdString();
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("kept.cbz")});
            EXPECT_EQ(fileBytes(existing), QByteArrayLiteral("the file that was there"));
            // A payload that could not be saved still has its content.
            if (c.inFile) {
                EXPECT_EQ(fileBytes(payload.filePath()), content);
            }
        }
    }
    // The temporary folder can delete its contents only once it is writable again.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The whole flow from a view model over the fake server, with a stand-in for the save dialog.
class ArchiveDownloadFlow : public DownloadFixture
{
protected:
    void SetUp() override
    {
        DownloadFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked here
        // before the members it prepares are used.
        if (HasFatalFailure())
            return;
        m_vm = std::make_unique<ArchiveBaseViewModel>(
            m_settings, m_archives, m_api, Shared::Services::Service::resolve<Shared::Services::PlatformService>(),
            m_tabs);
        m_archive = m_server->library().archives().first();
        const auto record = m_archives->getArchive(m_archive.id);
        ASSERT_TRUE(record.has_value());
        m_vm->setArchive(*record);
        m_vm->setControlsEnabled(true);
        // The flag must start out false, or seeing it true during the dialog would prove nothing
        // about the flow.
        ASSERT_FALSE(m_vm->downloading());
        FileDialogService::setSaveHandler([this](SaveFileOptions options) -> QCoro::Task<QString> {
            m_asked.append(options);
            // Sampled while the flow waits for its answer, the one moment when the test can see
            // the state during the dialog.
            m_downloadingDuringDialog = m_vm->downloading();
            co_return QString(m_answer); // a copy: the task takes what it returns by moving it
        });
    }

    void TearDown() override
    {
        // The handler captures this fixture, so it goes before the members it reads. The view
        // model follows, ahead of the base class whose services it was built with. After an early
        // return from SetUp it is null, and resetting it does nothing.
        FileDialogService::setSaveHandler({});
        m_vm.reset();
        DownloadFixture::TearDown();
    }

    QList<SaveFileOptions> m_asked;
    QString m_answer;
    bool m_downloadingDuringDialog = false;
    Tools::FakeArchive m_archive;
    std::unique_ptr<ArchiveBaseViewModel> m_vm;
};

TEST_F(ArchiveDownloadFlow, TheArchiveLandsWhereTheUserChoseIt)
{
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/tavrel-chosen-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    m_answer = folder.filePath(QStringLiteral("saved.cbz"));

    run(ArchiveDownload::saveAsync(*m_vm));

    // Fatal, because the next lines read the first entry.
    ASSERT_EQ(m_asked.size(), 1);
    EXPECT_EQ(m_asked[0].startFolder, QStandardPaths::DownloadLocation);
    EXPECT_FALSE(m_asked[0].suggestedName.isEmpty());
    // The extension may come with its dot; the dialog's suggestion carries it once.
    QString extension = m_asked[0].defaultExtension;
    // Drops one leading dot, so ".cbz" and "cbz" both become "cbz". A dot left after that would be
    // a doubled one and fails below.
    if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    EXPECT_FALSE(extension.isEmpty());
    EXPECT_FALSE(extension.contains(QLatin1Char('.')));
    const QString suggestion = FileDialogService::suggestedFileName(m_asked[0]);
    EXPECT_TRUE(suggestion.endsWith(QLatin1Char('.') + extension)) << suggestion.toStdString();
    EXPECT_FALSE(suggestion.contains(QStringLiteral(".."))) << suggestion.toStdString();
    EXPECT_TRUE(m_downloadingDuringDialog);
    EXPECT_FALSE(m_vm->downloading());
    EXPECT_EQ(fileBytes(m_answer), m_server->files().archiveBytes(m_archive));
    // Other notifications are allowed; only an error contradicts a successful save.
    for (const auto &notification : m_notifications.received())
        EXPECT_NE(notification.severity, NotificationSeverity::Error) << notification.content.toStdString();
}

TEST_F(ArchiveDownloadFlow, ACancelledDialogWritesNothing)
{
    m_answer.clear();
    // Listed before the flow so that any new visible entry in the home folder shows up as a
    // difference.
    const QStringList before = QDir(QDir::homePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    run(ArchiveDownload::saveAsync(*m_vm));

    EXPECT_EQ(m_asked.size(), 1);
    EXPECT_FALSE(m_vm->downloading());
    EXPECT_EQ(QDir(QDir::homePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

// The server answers the download with status 500. No dialog may appear, which fixes the order:
// the user is asked for a place only once there is something to save.
TEST_F(ArchiveDownloadFlow, AFailedDownloadAsksNothing)
{
    Tools::Fault broken;
    broken.status = 500;
    m_server->http().addFault("GET", QStringLiteral("/api/archives/{id}/download"), broken);

    run(ArchiveDownload::saveAsync(*m_vm));

    EXPECT_TRUE(m_asked.isEmpty());
    EXPECT_FALSE(m_vm->downloading());
}

// The download and the dialog succeed and only the write is refused, so the reason has to travel
// from the write to a notification, with the downloading flag cleared on the way.
TEST_F(ArchiveDownloadFlow, AWriteThatFailsIsANotificationWithTheReason)
{
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/tavrel-readonly-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    m_answer = folder.filePath(QStringLiteral("saved.cbz"));
    {
        PermissionsBind bind;
        ASSERT_TRUE(bind.active());
        run(ArchiveDownload::saveAsync(*m_vm));
    }
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EXPECT_FALSE(m_vm->downloading());
    // Hidden entries are listed too, so a partial file under a dotted name would be found.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    const auto received = m_notifications.received();
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(received.last().severity, NotificationSeverity::Error);
    EXPECT_EQ(received.last().title, QStringLiteral("The archive could not be saved"));
    EXPECT_TRUE(received.last().content.contains(QStringLiteral("ermission"))) << received.last().content.toStdString();
    EXPECT_EQ(received.last().duration, 0);
}

TEST_F(ArchiveDownloadFlow, AViewModelThatGoesDuringTheDialogEndsTheFlowQuietly)
{
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/tavrel-chosen-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    // Replaces the handler from SetUp. It destroys the view model while saveAsync is waiting, so
    // the reference that saveAsync was given no longer refers to a live object when the answer
    // arrives. Whatever the flow needs after the dialog must not be read through that reference.
    FileDialogService::setSaveHandler([&](SaveFileOptions) -> QCoro::Task<QString> {
        m_vm.reset();
        co_return folder.filePath(QStringLiteral("saved.cbz"));
    });
    auto vm = m_vm.get();
    run(ArchiveDownload::saveAsync(*vm));
    // Shows that the handler really ran and the view model was gone before the flow ended.
    EXPECT_EQ(m_vm, nullptr);
    // The user chose a file before the card went: it is written all the same.
    EXPECT_EQ(fileBytes(folder.filePath(QStringLiteral("saved.cbz"))), m_server->files().archiveBytes(m_archive));
}

} // namespace Tavrel::Testing
