#include "Shared/Services/ImagesService.h"

#include "Shared/ApiExtensions.h"
#include "Shared/Extensions/CancellablePause.h"
#include "Shared/Extensions/MinionExtensions.h"
#include "Shared/Extensions/PathSafety.h"
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Extensions/SaveFileCommit.h"
#include "Shared/Extensions/SaveFileLeftovers.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Services/CrashReporter.h"
#include "Shared/Services/EncodedImageEnd.h"
#include "Shared/Services/FileAccessError.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ImageCodecs.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ThumbnailFolderIndex.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QStringList>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace Tavrel::Shared::Services {

using Extensions::KeyedAsyncLock;
using Extensions::PathSafety;
using Extensions::SaveFileLeftovers;

namespace {

Q_LOGGING_CATEGORY(lcImages, "tavrel.images")

constexpr auto memoryLifetime = std::chrono::minutes(15);
constexpr qint64 MiB = 1024 * 1024;

qint64 byteLength(const ImagesService::CachedBytes &entry)
{
    return entry.bytes.size();
}

// A reply's body grows as it arrives and may keep up to twice its length allocated; the memory limits count
// lengths, so the bytes are trimmed to their length before a cache keeps them (and the caller shares them).
void trimToLength(QByteArray &bytes)
{
    if (bytes.capacity() - bytes.size() > bytes.size() / 16)
        bytes.squeeze();
}

using FileRead = ImagesService::CacheFileRead;

// A cache file's bytes for the cache. A damaged one goes at once: it would stand for the thumbnail at the next
// start if the fetch that replaces it failed.
FileRead readCacheFile(const QString &path)
{
    FileRead read = ImagesService::readThumbnailFile(path);
    if (read.damaged && !QFile::remove(path) && QFileInfo::exists(path))
        read.error = QStringLiteral("a damaged cache file cannot be removed");
    return read;
}

// When a cache file was made. The file is written once and never modified, so its birth time and its last
// modification agree for our own files; the earlier of the two also keeps the age of a cache that was copied in
// with its times, and serves where the file system keeps no birth time.
QDateTime madeAt(const QFileInfo &info)
{
    const QDateTime born = info.birthTime();
    const QDateTime modified = info.lastModified();
    if (!born.isValid())
        return modified;
    if (!modified.isValid())
        return born;
    return std::min(born, modified);
}

constexpr QDir::Filters everyFile = QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks;
constexpr QDir::Filters everyEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool isEmptyFolder(const QString &path)
{
    return QDir(path).entryList(everyEntry).isEmpty();
}

// The key of a file at `relative` below the thumbnail folder when it has the shape the cache gives its files
// ("<first two characters of the id>/<id>/<page>.cache", the page as QString::number writes it); none for
// anything else, which the cache would never read.
std::optional<QString> keyOfCacheFile(QStringView relative)
{
    const QList<QStringView> parts = relative.split(u'/');
    if (parts.size() != 3)
        return std::nullopt;
    const QStringView id = parts.at(1);
    if (!PathSafety::isValidArchiveId(id) || parts.at(0) != id.left(2))
        return std::nullopt;
    const QStringView name = parts.at(2);
    if (!name.endsWith(u".cache"))
        return std::nullopt;
    const QStringView digits = name.chopped(6);
    const bool allDigits = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    bool fits = false;
    const int page = allDigits ? digits.toInt(&fits) : 0;
    if (!fits || QString::number(page) != digits)
        return std::nullopt;
    return ImagesService::thumbnailKey(id.toString(), page);
}

// What a write killed half-way left beside a cache file, once no write can still be making it.
bool isCacheFileLeftover(QStringView relative, const QFileInfo &info, const QDateTime &now)
{
    const QStringView target = SaveFileLeftovers::targetOf(relative);
    return !target.isEmpty() && keyOfCacheFile(target) && SaveFileLeftovers::isSettled(info.lastModified(), now);
}

struct Pruning
{
    QStringList failures;
    // The keys of the cache files left in place.
    QStringList keys;
};

// Removes old and empty cache files and the leftovers of killed writes beside them, then the folders left empty.
// Entries the cache never makes (a file directly in a first-level folder, folders nested deeper, links) are left
// where they are; a deletion that fails is noted and the pruning goes on with the rest.
Pruning pruneFolder(const QString &root, const QDateTime &now)
{
    Pruning pruning;
    QStringList &failures = pruning.failures;
    const QDateTime oldest = now.addDays(-ImagesService::thumbnailMaxAgeDays);
    const qsizetype prefix = root.size() + 1;

    QDirIterator files(root, everyFile, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QFileInfo info = files.fileInfo();
        const QStringView relative = QStringView(path).mid(prefix);
        if (info.size() != 0 && madeAt(info) >= oldest && !isCacheFileLeftover(relative, info, now)) {
            if (std::optional<QString> key = keyOfCacheFile(relative))
                pruning.keys.append(std::move(*key));
            continue;
        }
        QFile file(path);
        if (!file.remove())
            failures.append(path + QStringLiteral(": ") + file.errorString());
    }

    const QFileInfoList firstLevel =
        QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &first : firstLevel) {
        QDir folder(first.absoluteFilePath());
        const QFileInfoList archives = folder.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot |
                                                            QDir::NoSymLinks);
        for (const QFileInfo &archive : archives) {
            if (!isEmptyFolder(archive.absoluteFilePath()))
                continue;
            if (!folder.rmdir(archive.fileName()))
                failures.append(archive.absoluteFilePath() + QStringLiteral(": cannot remove the folder"));
        }
        if (isEmptyFolder(folder.absolutePath()) && !QDir(root).rmdir(first.fileName()))
            failures.append(folder.absolutePath() + QStringLiteral(": cannot remove the folder"));
    }
    return pruning;
}

using CacheEntryStep = ImagesService::CacheEntryStep;

// The entry and everything below it, noting in `failures` what is still there. An entry gone meanwhile (a
// write's own clean-up) is as good as deleted, at any depth: the toolkit's recursive removal gives up on a
// folder in which one file vanished.
void deleteEntry(const QFileInfo &entry, const CacheEntryStep &listed, QStringList &failures)
{
    const QString path = entry.absoluteFilePath();
    if (listed)
        listed(path);
    if (entry.isDir() && !entry.isSymLink()) {
        const qsizetype before = failures.size();
        for (const QFileInfo &inner : QDir(path).entryInfoList(everyEntry))
            deleteEntry(inner, listed, failures);
        // A folder that kept a file is told by that file.
        if (!QDir().rmdir(path) && QFileInfo::exists(path) && failures.size() == before)
            failures.append(path);
        return;
    }
    if (!QFile::remove(path) && QFileInfo::exists(path))
        failures.append(path);
}

// Everything below the root, the root itself kept. Gives the failures.
QStringList deleteBelow(const QString &root, const CacheEntryStep &listed)
{
    QStringList failures;
    for (const QFileInfo &entry : QDir(root).entryInfoList(everyEntry))
        deleteEntry(entry, listed, failures);
    return failures;
}

struct FolderSize
{
    qint64 bytes = 0;
    QString error;
};

FolderSize sizeBelow(const QString &root, const CacheEntryStep &listed)
{
    const QFileInfo info(root);
    if (!info.exists())
        return {};
    if (!info.isDir() || !info.isReadable())
        return {0, QStringLiteral("cannot read the folder")};
    FolderSize result;
    QDirIterator files(root, everyFile, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (listed)
            listed(path);
        // A file gone since it was listed has no size to read: it counts nothing.
        result.bytes += files.fileInfo().size();
    }
    return result;
}

} // namespace

ImagesService::BytesCache::Options ImagesService::pageCacheOptions()
{
    BytesCache::Options options;
    options.capacity = 1000;
    options.evictionCount = 25;
    options.memoryLimit = 512 * MiB;
    options.sizeOf = &byteLength;
    options.timeToLive = memoryLifetime;
    return options;
}

ImagesService::SizeCache::Options ImagesService::sizeCacheOptions()
{
    SizeCache::Options options;
    options.capacity = 10000;
    options.evictionCount = 100;
    return options;
}

ImagesService::BytesCache::Options ImagesService::thumbnailCacheOptions()
{
    BytesCache::Options options;
    options.capacity = 5000;
    options.evictionCount = 100;
    options.memoryLimit = 128 * MiB;
    options.sizeOf = &byteLength;
    options.timeToLive = memoryLifetime;
    return options;
}

KeyedAsyncLock::Options ImagesService::lockOptions()
{
    KeyedAsyncLock::Options options;
    options.initialCapacity = 1024;
    options.blockingWait = std::chrono::milliseconds(10);
    return options;
}

ImagesService::ImagesService(std::shared_ptr<IFilesService> files,
                             std::shared_ptr<ImageProcessingService> imageProcessing)
    : m_files(std::move(files)), m_imageProcessing(std::move(imageProcessing)), m_lock(lockOptions()),
      m_pageCache(pageCacheOptions()), m_sizeCache(sizeCacheOptions()), m_thumbnailCache(thumbnailCacheOptions()),
      m_folderIndex(std::make_shared<ThumbnailFolderIndex>()), m_writes(std::make_shared<WriteQueue>()),
      m_failures(std::make_shared<FailureBurst>())
{
    const QString local = m_files ? m_files->localFolder() : QString();
    // A relative folder (the stub's empty one) would put the cache wherever the program was started from.
    if (!local.isEmpty() && QDir::isAbsolutePath(local)) {
        m_thumbnailFolder = QDir::cleanPath(local + QStringLiteral("/Images/Thumbnails"));
        if (!QDir().mkpath(m_thumbnailFolder))
            qCWarning(lcImages) << "cannot create the thumbnail folder" << m_thumbnailFolder;
    } else {
        qCInfo(lcImages) << "no local data folder: thumbnails are kept in memory only";
    }
    ImageCodecs::configureDefault();
}

ImagesService::~ImagesService() = default;

QString ImagesService::thumbnailKey(const QString &id, int page)
{
    return id + QLatin1Char('.') + QString::number(page);
}

ImagesService::CacheFileRead ImagesService::readThumbnailFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, false, file.errorString()};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, false, file.errorString()};
    if (bytes.isEmpty())
        return {};
    if (EncodedImageEnd::isCutShort(bytes))
        return {std::nullopt, true, {}};
    return {std::move(bytes), false, {}};
}

QString ImagesService::writeThumbnailFile(const QString &path, const QByteArray &bytes)
{
    return Extensions::SaveFileCommit::write(path, bytes);
}

std::optional<QString> ImagesService::thumbnailPath(const QString &id, int page) const
{
    if (m_thumbnailFolder.isEmpty() || !PathSafety::isValidArchiveId(id))
        return std::nullopt;
    return PathSafety::joinUnder(m_thumbnailFolder, id.left(2), id, QString::number(page) + QStringLiteral(".cache"));
}

void ImagesService::clearMemory()
{
    m_pageCache.clear();
    m_sizeCache.clear();
    m_thumbnailCache.clear();
}

QCoro::Task<> ImagesService::init()
{
    const auto self = weak_from_this().lock();
    clearMemory();
    if (m_thumbnailFolder.isEmpty())
        co_return;
    // The listing is taken in on the pool too: hashing a large folder's keys is no work for the caller's thread.
    QFuture<QStringList> pruning = Extensions::PoolTask::run(
        [root = m_thumbnailFolder, now = QDateTime::currentDateTimeUtc(), index = m_folderIndex] {
            Pruning pruned = pruneFolder(root, now);
            index->listed(pruned.keys);
            return pruned.failures;
        });
    const QStringList failures = co_await pruning;
    if (!failures.isEmpty()) {
        CrashReporter::capture(std::make_exception_ptr(FileAccessError(m_thumbnailFolder, failures.join(u"; "))),
                               QStringLiteral("pruning the thumbnail cache"));
    }
}

QCoro::Task<std::optional<QByteArray>> ImagesService::getImageCached(QString path, bool force,
                                                                     Http::CancellationToken cancellation)
{
    if (path.isEmpty() || cancellation.isCancelled())
        co_return std::nullopt;
    const auto self = weak_from_this().lock();
    const quint64 asked = currentStamp();
    if (!force) {
        if (std::optional<CachedBytes> hit = m_pageCache.get(path))
            co_return std::move(hit->bytes);
    }

    const KeyedAsyncLock::Releaser held = co_await m_lock.lock(path, cancellation);
    if (!held)
        co_return std::nullopt;
    // Whoever held the key before us may have just fetched the page; a forced fetch takes only a download that
    // was stored after it asked.
    if (std::optional<CachedBytes> hit = m_pageCache.get(path); hit && (!force || hit->stamp > asked))
        co_return std::move(hit->bytes);

    std::optional<QByteArray> bytes = co_await Providers::ArchivesProvider::getImage(path, cancellation);
    if (!bytes || bytes->isEmpty() || cancellation.isCancelled())
        co_return std::nullopt;
    trimToLength(*bytes);
    m_pageCache.insert(path, CachedBytes{*bytes, nextStamp()});
    co_return bytes;
}

QCoro::Task<QSize> ImagesService::getImageSizeCached(QString path, Http::CancellationToken cancellation)
{
    if (path.isEmpty())
        co_return QSize(0, 0);
    const auto self = weak_from_this().lock();
    if (const std::optional<QSize> hit = m_sizeCache.get(path))
        co_return *hit;
    if (cancellation.isCancelled())
        co_return QSize(0, 0);

    // The size key is taken before the page's own key, never the other way round.
    const KeyedAsyncLock::Releaser held = co_await m_lock.lock(path + QStringLiteral("size"), cancellation);
    if (!held)
        co_return QSize(0, 0);
    if (const std::optional<QSize> hit = m_sizeCache.get(path))
        co_return *hit;

    const std::optional<QByteArray> bytes = co_await getImageCached(path, false, cancellation);
    if (!bytes || cancellation.isCancelled())
        co_return QSize(0, 0);
    QSize size;
    if (m_imageProcessing) {
        size = co_await m_imageProcessing->getImageSize(*bytes);
    } else {
        QFuture<QSize> identifying = Extensions::PoolTask::run(&ImageProcessingService::identifySize, *bytes);
        size = co_await identifying;
    }
    // (0, 0) too: bytes the library cannot identify will not become identifiable by asking again.
    m_sizeCache.insert(path, size);
    co_return size;
}

QCoro::Task<std::optional<QByteArray>> ImagesService::getThumbnailCached(QString id, int page, bool force, bool skip,
                                                                         Http::CancellationToken cancellation)
{
    if (id.isEmpty())
        co_return std::nullopt;
    // The id becomes part of a path below; one that could leave the thumbnail folder gets nothing, whatever
    // the flags.
    if (!PathSafety::isValidArchiveId(id)) {
        qCInfo(lcImages) << "a thumbnail was asked for an id that is no server id";
        co_return std::nullopt;
    }
    const auto self = weak_from_this().lock();
    if (skip)
        co_return co_await getThumbnailRaw(id, page, cancellation);
    if (cancellation.isCancelled())
        co_return std::nullopt;

    const QString key = thumbnailKey(id, page);
    const quint64 asked = currentStamp();
    if (!force) {
        if (std::optional<CachedBytes> hit = m_thumbnailCache.get(key))
            co_return std::move(hit->bytes);
    }

    const KeyedAsyncLock::Releaser held = co_await m_lock.lock(key, cancellation);
    if (!held)
        co_return std::nullopt;
    if (std::optional<CachedBytes> hit = m_thumbnailCache.get(key); hit && (!force || hit->stamp > asked))
        co_return std::move(hit->bytes);

    const std::optional<QString> file = thumbnailPath(id, page);
    std::optional<QByteArray> bytes;
    if (file && !force && m_folderIndex->mayHold(key)) {
        QFuture<FileRead> reading = Extensions::PoolTask::run(&readCacheFile, *file);
        FileRead read = co_await reading;
        if (read.damaged)
            qCInfo(lcImages) << "a cached thumbnail was cut short; it is fetched again";
        if (!read.error.isEmpty()) {
            // An unreadable file is fetched again (and rewritten) rather than failing the card.
            CrashReporter::capture(std::make_exception_ptr(FileAccessError(*file, read.error)),
                                   QStringLiteral("reading a cached thumbnail"));
        }
        bytes = std::move(read.bytes);
        if (cancellation.isCancelled())
            co_return std::nullopt;
    }

    bool downloaded = false;
    if (!bytes) {
        bytes = co_await getThumbnailRaw(id, page, cancellation);
        if (!bytes || bytes->isEmpty() || cancellation.isCancelled())
            co_return std::nullopt;
        downloaded = true;
    }

    trimToLength(*bytes);
    m_thumbnailCache.insert(key, CachedBytes{*bytes, nextStamp()});
    // Memory holds the bytes from here on; the file serves the next start or an eviction, so nothing waits for it.
    if (downloaded && file)
        writeBehind(key, *file, *bytes);
    if (cancellation.isCancelled())
        co_return std::nullopt;
    co_return bytes;
}

struct ImagesService::WriteQueue
{
    struct Write
    {
        QString key;
        QString file;
        QByteArray bytes;
    };

    QMutex mutex;
    QList<Write> pending;
    // Whether a writer task runs; it stops once it finds nothing pending.
    bool writing = false;
    QFuture<void> writer;

    static void drain(const std::shared_ptr<WriteQueue> &queue, const std::shared_ptr<ThumbnailFolderIndex> &index)
    {
        while (true) {
            Write next;
            {
                const QMutexLocker locked(&queue->mutex);
                if (queue->pending.isEmpty()) {
                    queue->writing = false;
                    return;
                }
                next = queue->pending.takeFirst();
            }
            const QString error = ImagesService::writeThumbnailFile(next.file, next.bytes);
            if (error.isEmpty()) {
                index->add(next.key);
                continue;
            }
            // The thumbnail is still shown; only the disk copy is missing, and the next start fetches it again.
            CrashReporter::capture(std::make_exception_ptr(FileAccessError(next.file, error)),
                                   QStringLiteral("writing a cached thumbnail"));
        }
    }
};

void ImagesService::writeBehind(const QString &key, const QString &file, const QByteArray &bytes)
{
    const QMutexLocker locked(&m_writes->mutex);
    // In order: a forced fetch may download a key again while its first file waits, and the newer bytes must
    // land last.
    m_writes->pending.append(WriteQueue::Write{key, file, bytes});
    if (m_writes->writing)
        return;
    m_writes->writing = true;
    m_writes->writer = Extensions::PoolTask::run(&WriteQueue::drain, m_writes, m_folderIndex);
}

QCoro::Task<> ImagesService::waitForThumbnailWrites()
{
    const auto self = weak_from_this().lock();
    // Until the writer has stopped with nothing left, writes queued meanwhile included.
    while (true) {
        QFuture<void> writer;
        {
            const QMutexLocker locked(&m_writes->mutex);
            if (!m_writes->writing)
                co_return;
            writer = m_writes->writer;
        }
        co_await writer;
    }
}

struct ImagesService::FailureBurst
{
    QMutex mutex;
    int fetches = 0;
    bool told = false;

    void join()
    {
        const QMutexLocker locked(&mutex);
        ++fetches;
    }

    // The burst ends with its last fetch; a failure after that is news again.
    void leave()
    {
        const QMutexLocker locked(&mutex);
        if (--fetches == 0)
            told = false;
    }

    // True once per burst: for the failure that gets told.
    [[nodiscard]] bool tell()
    {
        const QMutexLocker locked(&mutex);
        return !std::exchange(told, true);
    }
};

QCoro::Task<std::optional<QByteArray>> ImagesService::getThumbnailRaw(QString id, int page,
                                                                      Http::CancellationToken cancellation)
{
    const auto self = weak_from_this().lock();
    const std::shared_ptr<FailureBurst> failures = m_failures;
    failures->join();
    const auto leave = qScopeGuard([failures] { failures->leave(); });
    const Extensions::RetrySchedule schedule = m_thumbnailRetry;
    int budget = thumbnailRetryBudget;
    int unreadable = 0;
    // The pauses may add up to half a minute: the program's end must not wait for them.
    const Http::CancellationToken stopping = ViewModels::DetachedCommand::stopping();
    while (true) {
        --budget;
        if (cancellation.isCancelled() || stopping.isCancelled())
            co_return std::nullopt;
        std::optional<Models::Main::ThumbnailRequest> reply =
            co_await Providers::ArchivesProvider::getThumbnail(id, page, cancellation);
        if (!reply)
            co_return std::nullopt;
        if (reply->data)
            co_return std::move(reply->data);
        if (reply->job) {
            const bool finished = co_await Extensions::MinionExtensions::waitForMinionJob(*reply->job, cancellation);
            if (!finished || budget < 0)
                co_return std::nullopt;
            continue;
        }
        // A 202 whose job did not decode: nothing to wait for, so ask again once the server had time to settle.
        if (budget < 0) {
            if (reply->error && !cancellation.isCancelled() && failures->tell())
                ApiExtensions::showFailure(*reply->error);
            co_return std::nullopt;
        }
        co_await Extensions::CancellablePause::wait(schedule.pause(unreadable++), cancellation, {}, false, stopping);
    }
}

QCoro::Task<> ImagesService::deleteThumbnailCache()
{
    const auto self = weak_from_this().lock();
    co_await waitForThumbnailWrites();
    clearMemory();
    if (m_thumbnailFolder.isEmpty())
        co_return;
    QFuture<QStringList> deleting = Extensions::PoolTask::run(&deleteBelow, m_thumbnailFolder, m_cacheEntryStep);
    const QStringList failures = co_await deleting;
    if (!failures.isEmpty()) {
        m_folderIndex->forget();
        throw FileAccessError(m_thumbnailFolder, QStringLiteral("cannot delete ") + failures.join(u", "));
    }
    m_folderIndex->emptied();
}

QCoro::Task<qint64> ImagesService::getThumbnailCacheSize()
{
    const auto self = weak_from_this().lock();
    co_await waitForThumbnailWrites();
    if (m_thumbnailFolder.isEmpty())
        co_return 0;
    QFuture<FolderSize> measuring = Extensions::PoolTask::run(&sizeBelow, m_thumbnailFolder, m_cacheEntryStep);
    const FolderSize size = co_await measuring;
    if (!size.error.isEmpty())
        throw FileAccessError(m_thumbnailFolder, size.error);
    co_return size.bytes;
}

} // namespace Tavrel::Shared::Services
