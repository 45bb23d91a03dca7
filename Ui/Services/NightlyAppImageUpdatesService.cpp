/*
 * Looks for a newer nightly build on the feed named in the settings and replaces the running
 * AppImage file with it. The check compares the feed's version text with the running version. The
 * install fetches the published digest, then downloads the build beside the program, hashes it
 * back from disk, renames it over the program and lastly has the application save and close. That
 * order matters: the rename comes after the digest has matched. Both operations are coroutines
 * that can outlive the service, so each looks again whether the object still exists after waiting.
 * Hashing and file replacement run on the thread pool.
 */
#include "Ui/Services/NightlyAppImageUpdatesService.h"

#include "Shared/Extensions/PoolTask.h"
#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/Http/HttpResponse.h"
#include "Shared/Http/RestClient.h"
#include "Shared/Http/RestRequest.h"
#include "Shared/Services/CrashReporter.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/SettingsService.h"
#include "Ui/App.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSysInfo>
#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tavrel::Ui::Services {

using Shared::Extensions::PoolTask;
using Shared::Models::CheckForUpdatesResult;
using Shared::Models::UpdateResult;
using Shared::Models::Version;

namespace {

Q_LOGGING_CATEGORY(lcUpdater, "tavrel.updater")

constexpr qint64 maxTextSize = 4096;
// A feed that stops sending for this long has gone away; a large build on a slow line still gets through.
constexpr std::chrono::seconds stallLimit{60};

const QString unsupportedArchitecture = QStringLiteral("Unsupported architecture... How did you get here?");
const QString notAnAppImage = QStringLiteral("Unable to update AppImage");

// The reporter takes an exception, so the reason is wrapped in one that is never thrown.
void report(const QString &reason, const QString &where)
{
    qCWarning(lcUpdater).noquote() << where << "failed:" << reason;
    Shared::Services::CrashReporter::capture(std::make_exception_ptr(std::runtime_error(reason.toStdString())),
                                             where);
}

// The caller chooses the cap on the body: 4096 bytes for the version and digest texts,
// maxProgramSize for the build.
Shared::Http::RestRequest feedRequest(const QString &path, qint64 maxSize)
{
    Shared::Http::RestRequest request(path);
    request.setSameOriginOnly();
    request.setMaxBodySize(maxSize);
    return request;
}

// The code of a failed exchange: the status of a reply that came, the platform's I/O error otherwise.
int failureCode(const Shared::Http::HttpResponse &reply)
{
    // A status of 0 means that no HTTP answer came, so it counts as an I/O error too; a 404 stays
    // 404.
    return reply.isTransportError() || reply.status == 0 ? EIO : reply.status;
}

QString failureText(const Shared::Http::HttpResponse &reply)
{
    if (reply.isTransportError())
        return reply.error;
    return QStringLiteral("The update feed answered %1 %2.").arg(reply.status).arg(reply.reason).trimmed();
}

// The feed may put blanks around the numbers and a line break after them.
QString withoutBlanks(const QString &text)
{
    // Blanks inside the text go as well as those at its ends: "1. 2.3" and a line break become
    // "1.2.3".
    QString compact;
    for (const QChar c : text) {
        if (!c.isSpace())
            compact.append(c);
    }
    return compact;
}

// SHA-256 gives 32 bytes, hence 64 hex digits. Capitals are refused, so the caller lowers the text
// first; fileDigest() writes lower case too, which lets the two be compared as plain strings.
bool isHexDigest(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// The hash reads from the open file piece by piece, so a large build is not held in memory.
// Nothing is returned when the file cannot be opened or read to its end.
std::optional<QString> fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

// Works for a file or a folder, depending on the flags. The descriptor is closed whether or not
// the sync succeeded.
bool syncPath(const QByteArray &path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Puts the checked download in place of the program: the old mode first, on disk, then one rename, so the
// program file is either the old one or the whole new one. 0, or the platform's error number.
int replaceProgram(const QString &downloaded, const QString &program)
{
    // A matching digest shows that the bytes are the published ones, not that they are an
    // AppImage; this stops some other file from replacing the program.
    if (!NightlyAppImageUpdatesService::hasAppImageMagic(downloaded))
        return ENOEXEC;
    const QByteArray from = QFile::encodeName(downloaded);
    const QByteArray to = QFile::encodeName(program);
    struct stat old = {};
    if (::stat(to.constData(), &old) != 0)
        return errno;
    // The mask drops the file type and keeps the permission bits: 0100755 becomes 0755. Without
    // this the new file might lack the execute bit and could not be started.
    if (::chmod(from.constData(), old.st_mode & 07777) != 0)
        return errno;
    // The content must reach the disk before the rename does; otherwise a power cut could leave
    // the program's name on an incomplete file.
    if (!syncPath(from, O_RDONLY))
        return errno;
    // Both names are in one folder, so this replaces the name in a single step. The running
    // process keeps using the old file, which it still has open.
    if (::rename(from.constData(), to.constData()) != 0)
        return errno;
    // The rename itself is on disk once the folder is; a folder that cannot be synced changes nothing here.
    syncPath(QFile::encodeName(QFileInfo(program).absolutePath()), O_RDONLY | O_DIRECTORY);
    return 0;
}

} // namespace

NightlyAppImageUpdatesService::NightlyAppImageUpdatesService(
    std::shared_ptr<Shared::Services::PlatformService> platform,
    std::shared_ptr<Shared::Services::ISettingsStorageService> storage,
    std::shared_ptr<Shared::Services::SettingsService> settings, const QUrl &serviceAddress)
    : UpdatesService(std::move(platform), std::move(storage), serviceAddress)
    , m_settings(std::move(settings))
{
}

NightlyAppImageUpdatesService::~NightlyAppImageUpdatesService() = default;

// Relative to the feed's address, for example "projects/tvr/linux/nightly/Tavrel.x86_64.AppImage".
// The digest's path is built from this one, so the two change together.
QString NightlyAppImageUpdatesService::programPath(const QString &architecture)
{
    return QStringLiteral("projects/tvr/linux/nightly/Tavrel.") + architecture + QStringLiteral(".AppImage");
}

QString NightlyAppImageUpdatesService::digestPath(const QString &architecture)
{
    return programPath(architecture) + QStringLiteral(".sha256.txt");
}

// Translates Qt's CPU name into the one used in the feed's file names: "arm64" becomes "aarch64".
// Any other CPU gives nothing, which ends an install before any request.
std::optional<QString> NightlyAppImageUpdatesService::architecture()
{
    const QString cpu = QSysInfo::currentCpuArchitecture();
    if (cpu == QStringLiteral("x86_64"))
        return QStringLiteral("x86_64");
    if (cpu == QStringLiteral("arm64"))
        return QStringLiteral("aarch64");
    return std::nullopt;
}

bool NightlyAppImageUpdatesService::isAllowedFeed(const QUrl &address)
{
    // Plain HTTP cannot be trusted with a program to run; the tests' feed on this machine is the one exception.
    return isTrustedAddress(address);
}

bool NightlyAppImageUpdatesService::hasAppImageMagic(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Eleven bytes reach just past the type byte at index 10; a shorter file fails the size test
    // before that byte is read. In the comparison the literal is split after \x7f because the E
    // would otherwise be read as another hex digit.
    const QByteArray head = file.read(11);
    // The ELF magic, then at byte 8 "AI" and the AppImage type (1 or 2).
    return head.size() == 11 && head.startsWith("\x7f"
                                                 "ELF")
        && head.mid(8, 2) == "AI" && (head.at(10) == 1 || head.at(10) == 2);
}

// The AppImage runtime puts the path of the started file into APPIMAGE. The variable can also be
// inherited from another process, so the file itself is checked before it is accepted.
std::optional<QString> NightlyAppImageUpdatesService::runningAppImage()
{
    const QString named = qEnvironmentVariable("APPIMAGE");
    if (named.isEmpty())
        return std::nullopt;
    // Symbolic links are resolved so that the later rename replaces the real file and leaves a
    // link to it intact. The result is empty when the file does not exist.
    const QString resolved = QFileInfo(named).canonicalFilePath();
    if (resolved.isEmpty())
        return std::nullopt;
    struct stat status = {};
    if (::lstat(QFile::encodeName(resolved).constData(), &status) != 0)
        return std::nullopt;
    // The file must be a regular one that belongs to the effective user and carries the AppImage
    // magic; a system-wide copy owned by root is therefore not updated by an ordinary user.
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || !hasAppImageMagic(resolved))
        return std::nullopt;
    return resolved;
}

// "/opt/a/Tavrel.AppImage" gives "/opt/a/.Tavrel.AppImage.update". Staying in the same folder is
// what lets replaceProgram() use a plain rename, which cannot cross file systems.
QString NightlyAppImageUpdatesService::downloadPathFor(const QString &program)
{
    const QFileInfo file(program);
    return file.dir().filePath(QStringLiteral(".") + file.fileName() + QStringLiteral(".update"));
}

// Nothing when the setting is blank or there are no settings. A malformed address comes back as an
// invalid QUrl instead, left for isAllowedFeed() to judge.
std::optional<QUrl> NightlyAppImageUpdatesService::feedAddress() const
{
    const QString text = m_settings ? m_settings->updateFeedAddress().trimmed() : QString();
    if (text.isEmpty())
        return std::nullopt;
    return QUrl(text, QUrl::StrictMode);
}

// The precise reason goes to the log and the crash reporter, while the user gets the general
// localized text; the code is passed on unchanged.
UpdateResult NightlyAppImageUpdatesService::installFailure(int code, const QString &reason) const
{
    report(reason, QStringLiteral("installing a nightly update"));
    return UpdateResult{false, code, platform()->getLocalizedString(QStringLiteral("Shared/Updater/UpdateError"))};
}

QCoro::Task<CheckForUpdatesResult> NightlyAppImageUpdatesService::checkForUpdates()
{
    const std::optional<QUrl> feed = feedAddress();
    // No feed to ask: no update, and nothing to report either.
    if (!feed)
        co_return CheckForUpdatesResult{};
    // Unlike installFailure(), this hands the technical reason itself to the caller as the
    // message.
    const auto failed = [](int code, const QString &reason) {
        report(reason, QStringLiteral("checking for a nightly update"));
        CheckForUpdatesResult result;
        result.errorCode = code;
        result.errorMessage = reason;
        return result;
    };
    if (!isAllowedFeed(*feed))
        co_return failed(EPROTONOSUPPORT, QStringLiteral("The update feed's address is not an HTTPS address."));

    // The service may be destroyed while the reply is awaited. The client and the feed address
    // live in the coroutine's own frame, so no member is needed until self has been checked.
    QPointer self(this);
    auto client = std::make_unique<Shared::Http::RestClient>(*feed);
    QFuture<Shared::Http::HttpResponse> sent = client->send(feedRequest(versionPath(), maxTextSize));
    const Shared::Http::HttpResponse reply = co_await sent;
    client.reset();
    if (!self)
        co_return CheckForUpdatesResult{};
    if (!reply.isSuccess())
        co_return failed(failureCode(reply), failureText(reply));
    const std::optional<Version> newest = Version::parse(withoutBlanks(reply.text()));
    if (!newest)
        co_return failed(EBADMSG, QStringLiteral("The update feed's version is not a version number."));

    CheckForUpdatesResult result;
    // An equal or older version on the feed is no update, so a feed that was rolled back never
    // offers a downgrade.
    result.result = platform()->version() < *newest;
    if (result.result)
        result.target = *newest;
    co_return result;
}

// The check's result is not consulted: the feed's path names no version, so the build fetched is
// the one the feed holds at that moment.
QCoro::Task<UpdateResult> NightlyAppImageUpdatesService::downloadAndInstall(ProgressSink progress,
                                                                            CheckForUpdatesResult)
{
    // Two installs would write to the same download file. Nothing is awaited between this test and
    // raising the flag, so a second call on the same thread cannot slip in between.
    if (m_installing)
        co_return UpdateResult{false, EBUSY, QStringLiteral("An update is already being installed.")};
    QPointer self(this);
    const auto installing = Shared::Extensions::ScopeGuard::raise(this, m_installing);
    // The fractions mark finished stages, not bytes: digest 0.1, download 0.4, hash 0.6,
    // replacement 1.0. The sink may be empty.
    const auto step = [&progress](double fraction) {
        if (progress)
            progress(fraction);
    };

    const std::optional<QString> arch = architecture();
    // Codes 1 to 3 are this method's own (digest mismatch, architecture, no AppImage); the other
    // failures carry a platform error number or an HTTP status.
    if (!arch)
        co_return UpdateResult{false, 2, unsupportedArchitecture};
    // Known before anything is fetched: the download goes beside this file.
    const std::optional<QString> program = runningAppImage();
    if (!program)
        co_return UpdateResult{false, 3, notAnAppImage};
    const std::optional<QUrl> feed = feedAddress();
    if (!feed || !isAllowedFeed(*feed))
        co_return installFailure(EPROTONOSUPPORT, QStringLiteral("There is no HTTPS update feed to download from."));
    App *app = App::instance();
    // An install ends by closing the program, so one that is already closing is turned away before
    // anything is downloaded.
    if (!app || app->closing() || app->closeAllowed())
        co_return installFailure(ECANCELED, QStringLiteral("The program cannot restart now."));

    // The small digest is fetched first, so a feed without a usable one costs no large download.
    auto client = std::make_unique<Shared::Http::RestClient>(*feed);
    QFuture<Shared::Http::HttpResponse> digestSent = client->send(feedRequest(digestPath(*arch), maxTextSize));
    const Shared::Http::HttpResponse digestReply = co_await digestSent;
    if (!self)
        co_return UpdateResult{};
    if (!digestReply.isSuccess())
        co_return installFailure(failureCode(digestReply), failureText(digestReply));
    // The text must be the bare digest: a line that also names the file is longer than 64
    // characters and is refused.
    const QString published = digestReply.text().trimmed().toLower();
    if (!isHexDigest(published))
        co_return installFailure(EBADMSG, QStringLiteral("The update feed's digest is not a SHA-256 digest."));
    step(0.1);

    const QString downloaded = downloadPathFor(*program);
    // What an interrupted run left there goes first: the download writes through whatever stands at that name.
    QFile::remove(downloaded);
    // The overall timeout is zero, leaving the stall limit to end a dead transfer.
    Shared::Http::RestRequest fetch = feedRequest(programPath(*arch), maxProgramSize);
    fetch.setDownloadPath(downloaded).setTimeout(std::chrono::milliseconds(0)).setStallTimeout(stallLimit);
    QFuture<Shared::Http::HttpResponse> programSent = client->send(fetch);
    const Shared::Http::HttpResponse programReply = co_await programSent;
    client.reset();
    // Whatever happens from here, a download that is not put in place goes.
    const auto cleanUp = Shared::Extensions::ScopeGuard([downloaded] { QFile::remove(downloaded); });
    // The clean-up guard stands before this test, so the download is removed even when the service
    // is gone. After a successful rename it finds nothing under that name.
    if (!self)
        co_return UpdateResult{};
    if (!programReply.isSuccess())
        co_return installFailure(failureCode(programReply), failureText(programReply));
    step(0.4);

    // The file is read back from disk, so the digest covers what was really written. The path is
    // captured by value because the worker may outlast this coroutine.
    QFuture<std::optional<QString>> hashing = PoolTask::run([downloaded] { return fileDigest(downloaded); });
    const std::optional<QString> computed = co_await hashing;
    if (!self)
        co_return UpdateResult{};
    if (!computed)
        co_return installFailure(EIO, QStringLiteral("The downloaded build cannot be read back."));
    if (*computed != published) {
        co_return UpdateResult{false, 1,
                               QStringLiteral("Hash mismatch. Got %1, expected %2.").arg(*computed, published)};
    }
    step(0.6);

    QFuture<int> replacing = PoolTask::run([downloaded, path = *program] { return replaceProgram(downloaded, path); });
    const int replaced = co_await replacing;
    if (!self)
        co_return UpdateResult{};
    if (replaced != 0) {
        co_return installFailure(replaced, QStringLiteral("The new build could not be put in place: %1")
                                               .arg(QString::fromLocal8Bit(std::strerror(replaced))));
    }
    step(1.0);

    // The session, the profiles and the crash reports are on disk before the new build starts and this one ends.
    // A start that fails is told by the application; the new build is in place for the next start anyway.
    QPointer<App> running(app);
    if (running)
        co_await running->saveAndClose(true, *program);
    co_return UpdateResult{true, 0, QString()};
}

} // namespace Tavrel::Ui::Services
