#include "Shared/Services/ArchivesService.h"

#include "Shared/Extensions/DamagedFile.h"
#include "Shared/Extensions/FutureExtensions.h"
#include "Shared/Extensions/PathSafety.h"
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Extensions/SaveFileLeftovers.h"
#include "Shared/Json/Json.h"
#include "Shared/Messages/DeleteArchiveMessage.h"
#include "Shared/Messages/Messenger.h"
#include "Shared/Messages/ShowNotification.h"
#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Providers/CategoriesProvider.h"
#include "Shared/Providers/DatabaseProvider.h"
#include "Shared/Providers/ServerProvider.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ControlFlags.h"
#include "Shared/Services/CrashReporter.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabsService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLoggingCategory>
#include <QPointer>
#include <QReadLocker>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>
#include <QVariant>
#include <QWriteLocker>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tavrel::Shared::Services {

using Extensions::FutureExtensions;
using Extensions::PathSafety;
using Models::BookmarkedArchive;
using Models::ServerProfile;
using Models::Main::Archive;
using Models::Main::TagStats;
using Index = ArchivesService::Index;

namespace {

Q_LOGGING_CATEGORY(lcArchives, "tavrel.archives")

// Older versions kept the cache's time stamp in the local settings; it lives in the profile now.
const QString legacyTimestampKey = QStringLiteral("CacheTimestamp");

// What the server's tankoubon ids start with; a category may hold them beside archive ids.
const QString tankoubonIdPrefix = QStringLiteral("TANK_");

// Ids are logged shortened: a damaged reply could hold anything there.
QString shownId(const QString &id)
{
    return id.size() > 48 ? id.left(48) + QStringLiteral("...") : id;
}

struct IndexBuild
{
    std::shared_ptr<Index> index;
    QByteArray json;
};

// Runs on a worker: the server's list as the index and as the bytes of its cache file. An id that is not a server
// id is left out (it could name a file, and no request can be built on it); of an id given twice the first
// record is kept.
IndexBuild buildIndex(QList<Archive> list)
{
    auto index = std::make_shared<Index>();
    index->reserve(list.size());
    qsizetype invalid = 0;
    qsizetype duplicates = 0;
    for (Archive &archive : list) {
        if (!PathSafety::isValidArchiveId(archive.arcid)) {
            if (invalid++ == 0)
                qCWarning(lcArchives).noquote() << "skipping an archive with an invalid id:" << shownId(archive.arcid);
            continue;
        }
        if (index->contains(archive.arcid)) {
            if (duplicates++ == 0)
                qCWarning(lcArchives).noquote() << "the server lists the archive" << archive.arcid
                                                << "more than once; keeping the first";
            continue;
        }
        const QString id = archive.arcid;
        index->insert(id, std::move(archive));
    }
    if (invalid > 0 || duplicates > 0)
        qCWarning(lcArchives) << "archive list:" << invalid << "invalid ids and" << duplicates << "repeated ones left out";
    IndexBuild build;
    build.json = Json::write(*index);
    build.index = std::move(index);
    return build;
}

struct TagsBuild
{
    QList<TagStats> tags;
    QStringList namespaces;
    QByteArray tagsJson;
    QByteArray namespacesJson;
};

// Runs on a worker: every non-empty namespace once, in the order of first appearance (compared exactly).
TagsBuild buildTags(QList<TagStats> tags)
{
    TagsBuild build;
    QSet<QString> seen;
    for (const TagStats &tag : std::as_const(tags)) {
        if (!tag._namespace.isEmpty() && !seen.contains(tag._namespace)) {
            seen.insert(tag._namespace);
            build.namespaces.append(tag._namespace);
        }
    }
    build.tagsJson = Json::write(tags);
    build.namespacesJson = Json::write(build.namespaces);
    build.tags = std::move(tags);
    return build;
}

struct IndexFetch
{
    bool skipped = false;
    std::optional<IndexBuild> build;
};

QCoro::Task<IndexFetch> fetchIndex(bool skip, QThreadPool *pool)
{
    IndexFetch fetch;
    fetch.skipped = skip;
    if (skip)
        co_return fetch;
    std::optional<QList<Archive>> list = co_await Providers::ArchivesProvider::getArchives();
    if (!list)
        co_return fetch;
    QFuture<IndexBuild> building = Extensions::PoolTask::run(pool, &buildIndex, std::move(*list));
    fetch.build = co_await FutureExtensions::takeResult(std::move(building));
    co_return fetch;
}

QCoro::Task<std::optional<TagsBuild>> fetchTags()
{
    std::optional<QList<TagStats>> tags = co_await Providers::DatabaseProvider::getTagStats();
    if (!tags)
        co_return std::nullopt;
    QFuture<TagsBuild> building = Extensions::PoolTask::run(&buildTags, std::move(*tags));
    co_return co_await FutureExtensions::takeResult(std::move(building));
}

// False when the file could not be written; the failure is reported and the old file stays as it was.
QCoro::Task<bool> writeCacheFile(std::shared_ptr<IFilesService> files, QString path, QByteArray bytes)
{
    try {
        co_await files->writeFileBytes(path, std::move(bytes));
        co_return true;
    } catch (...) {
        CrashReporter::captureCurrent(QStringLiteral("writing the archive cache file ") + QFileInfo(path).fileName());
        co_return false;
    }
}

// A cache file's bytes; none when it cannot be read (most often: it does not exist).
QCoro::Task<std::optional<QByteArray>> readCacheFile(std::shared_ptr<IFilesService> files, QString path)
{
    try {
        co_return co_await files->readFileBytes(path);
    } catch (const std::exception &e) {
        qCDebug(lcArchives) << "no usable cache file:" << e.what();
        co_return std::nullopt;
    }
}

struct CacheFile
{
    QString path;
    std::optional<QByteArray> text;
};

// One cache file read back: its value, or why not.
template<typename T>
struct CacheDecode
{
    bool ok = false;
    T value;
    // A damaged file: why, and where it went (empty when it could not be moved).
    bool damaged = false;
    QString error;
    QString aside;
};

// The index file: the records by id. Read member by member, so that each id is checked while its bytes are at
// hand rather than in a walk over the whole index afterwards, and a key is its record's own id text rather than a
// second copy of it. Our own files hold server ids only; an entry under any other key was put there by hand and is
// left out. Malformed input fails as reading the file as an Index would, with the member's path. The parsed
// document is left in `parsed` for the caller to free.
Json::Result<Index> readIndex(const QByteArray &bytes, std::optional<Json::Document> &parsed)
{
    Json::Result<Json::Document> document = Json::Document::parse(bytes);
    if (!document.ok())
        return Json::Result<Index>::fromError(document.error());
    parsed.emplace(document.take());
    const Json::Value root = parsed->root();
    if (root.isNull())
        return Json::Result<Index>::fromNull();
    Json::Error error;
    if (!root.isObject()) {
        error.fail(QStringLiteral("expected an object, got %1").arg(root.kindName()));
        return Json::Result<Index>::fromError(error.text());
    }
    Index index;
    index.reserve(root.size());
    for (const Json::Member member : root.members()) {
        Archive archive;
        if (!member.value.isNull() && !Archive::jsonFields().readObject(archive, member.value, error)) {
            error.addMember(member.key);
            return Json::Result<Index>::fromError(error.text());
        }
        // A valid id is ASCII, so where it matches the key's bytes read as Latin-1 it is the key's text.
        const bool ownId = PathSafety::isValidArchiveId(archive.arcid)
                           && archive.arcid == QLatin1StringView(member.key.data(), member.key.size());
        QString key = ownId ? archive.arcid : Json::fromUtf8(member.key);
        if (!ownId && !PathSafety::isValidArchiveId(key)) {
            qCWarning(lcArchives).noquote() << "skipping a cached archive with an invalid id:" << shownId(key);
            continue;
        }
        // A key given twice keeps the later record.
        index.insert(std::move(key), std::move(archive));
    }
    return Json::Result<Index>::fromValue(std::move(index));
}

// Runs on a worker; the three files decode side by side. A damaged file is left where it is: the reload that
// uses the result moves it aside.
template<typename T>
CacheDecode<T> decodeCacheFile(CacheFile file)
{
    CacheDecode<T> decode;
    // Missing, unreadable, or the empty text of a files service that stores nothing: not a damaged file.
    if (!file.text || file.text->isEmpty())
        return decode;
    std::optional<Json::Document> parsed;
    Json::Result<T> result = [&text = *file.text, &parsed] {
        if constexpr (std::is_same_v<T, Index>)
            return readIndex(text, parsed);
        else
            return Json::read<T>(text);
    }();
    file.text.reset();
    // A library's parsed document takes a while to free (its parser's buffers go back to the system): another
    // worker does it while this one hands the index on.
    if (parsed)
        Extensions::PoolTask::run([](const Json::Document &) {}, std::move(*parsed));
    if (result.ok() || result.isNull()) {
        if (result.ok())
            decode.value = result.take();
        decode.ok = true;
        return decode;
    }
    decode.damaged = true;
    decode.error = result.error();
    return decode;
}

template<typename T>
void moveDamagedAside(CacheDecode<T> &decode, const QString &path)
{
    if (!decode.damaged)
        return;
    qCWarning(lcArchives).noquote() << "damaged cache file" << QFileInfo(path).fileName() << ":" << decode.error;
    const Extensions::DamagedFile::Aside aside = Extensions::DamagedFile::moveAside(path);
    if (aside.path.isEmpty())
        qCWarning(lcArchives).noquote() << "a damaged cache file could not be moved aside:" << path << aside.error;
    decode.aside = aside.path;
}

// The local bookmarks in line with the server's bookmark category: those it does not name go, each archive it
// names that we know gets a bookmark (at the server's progress when the server keeps one). A bookmark that
// changes is replaced by a changed copy: the UI thread may hold the old record.
QList<std::shared_ptr<BookmarkedArchive>> reconcileBookmarks(const QList<std::shared_ptr<BookmarkedArchive>> &current,
                                                             const QStringList &categoryIds,
                                                             const QList<std::pair<QString, Archive>> &found,
                                                             bool serverTracksProgress)
{
    const QSet<QString> named(categoryIds.cbegin(), categoryIds.cend());
    QList<std::shared_ptr<BookmarkedArchive>> result;
    for (const std::shared_ptr<BookmarkedArchive> &bookmark : current) {
        if (bookmark && named.contains(bookmark->archiveID))
            result.append(bookmark);
    }
    for (const auto &[id, archive] : found) {
        const int page = serverTracksProgress ? std::max(0, archive.progress - 1) : 0;
        const auto it = std::find_if(result.begin(), result.end(),
                                     [&wanted = id](const std::shared_ptr<BookmarkedArchive> &b) { return b->archiveID == wanted; });
        if (it == result.end()) {
            result.append(std::make_shared<BookmarkedArchive>(id, page, archive.pagecount));
        } else if (serverTracksProgress && (*it)->page != page) {
            auto changed = std::make_shared<BookmarkedArchive>(**it);
            changed->page = page;
            *it = std::move(changed);
        }
    }
    return result;
}

} // namespace

struct ArchivesService::UpdateOutcome
{
    // The index is what this update was to make of it: fetched whole, or (incremental caching) left to grow.
    bool indexLoaded = false;
    // The index holds the server's whole list as of now.
    bool indexFromServer = false;
    // Everything asked for arrived and was written.
    bool complete = false;
};

bool ArchivesService::isFresh(const ServerProfile &profile, const std::optional<QString> &folder, qint64 now)
{
    const qint64 stamp = profile.cacheTimestamp();
    // A stamp from the future (a clock set back, a hand-edited file) proves nothing about the files' age.
    return folder && stamp >= 0 && now >= stamp && now - stamp <= cacheLifetimeSeconds && QFileInfo(*folder).isDir();
}

struct ArchivesService::CacheReads
{
    QString folder;
    QCoro::Task<std::optional<QByteArray>> index;
    QCoro::Task<std::optional<QByteArray>> tags;
    QCoro::Task<std::optional<QByteArray>> namespaces;
};

struct ArchivesService::CacheDecodes
{
    QString folder;
    QFuture<CacheDecode<Index>> index;
    QFuture<CacheDecode<QList<TagStats>>> tags;
    QFuture<CacheDecode<QStringList>> namespaces;
};

ArchivesService::CacheReads ArchivesService::startCacheReads(const QString &folder) const
{
    // All three reads start before any is awaited.
    return CacheReads{folder, readCacheFile(m_files, folder + QLatin1Char('/') + indexFileName()),
                      readCacheFile(m_files, folder + QLatin1Char('/') + tagsFileName()),
                      readCacheFile(m_files, folder + QLatin1Char('/') + namespacesFileName())};
}

ArchivesService::ArchivesService(std::shared_ptr<IFilesService> files, std::shared_ptr<ISettingsStorageService> storage,
                                 std::shared_ptr<SettingsService> settings, std::shared_ptr<TabsService> tabs,
                                 std::shared_ptr<ApiService> api, QObject *parent)
    : QObject(parent)
    , m_files(std::move(files))
    , m_storage(std::move(storage))
    , m_settings(std::move(settings))
    , m_tabs(std::move(tabs))
    , m_api(std::move(api))
    , m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
    , m_archives(std::make_shared<Index>())
{
    m_indexPool.setMaxThreadCount(1);
    m_indexPool.setExpiryTimeout(-1);
    if (const std::optional<QString> root = metadataFolder())
        QDir().mkpath(*root);
}

ArchivesService::~ArchivesService() = default;

std::optional<QString> ArchivesService::metadataFolder() const
{
    if (!m_files)
        return std::nullopt;
    return PathSafety::joinUnder(m_files->localFolder(), metadataFolderName());
}

std::optional<QString> ArchivesService::cacheFolder(const QString &uid) const
{
    if (!PathSafety::isValidUid(uid))
        return std::nullopt;
    const std::optional<QString> root = metadataFolder();
    if (!root)
        return std::nullopt;
    return PathSafety::joinUnder(*root, uid);
}

void ArchivesService::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

qint64 ArchivesService::now() const
{
    return m_clock();
}

bool ArchivesService::isCurrent(quint64 generation) const
{
    return m_generation.load() == generation;
}

QCoro::Task<> ArchivesService::reloadArchives(bool force, bool serverAnswered)
{
    QPointer<ArchivesService> self(this);
    const quint64 generation = ++m_generation;
    // The old index leaves the views now; its records are freed once the new one is in place, on the index
    // thread, so that freeing a library never delays loading the next.
    std::shared_ptr<const Index> retired = archives();
    const auto release = qScopeGuard([self, &retired] {
        if (self)
            self->releaseLater(std::move(retired));
    });
    setIndex(std::make_shared<Index>());
    setTags({}, {});
    // The link names a category of the server we were connected to; it means nothing to the next one.
    setBookmarkLink(QString());

    // What was decoded ahead serves this reload or none.
    std::unique_ptr<CacheDecodes> prefetched = std::move(m_prefetch);
    const auto dropPrefetched = qScopeGuard([self, &prefetched] {
        // A whole library may be in it: it is freed on the index thread, once its decoding is over.
        if (self && prefetched)
            Extensions::PoolTask::run(&self->m_indexPool,
                                      [decodes = std::shared_ptr<CacheDecodes>(std::move(prefetched))]() mutable {
                decodes->index.waitForFinished();
                decodes.reset();
            });
    });
    // A cache that looks fresh is read while the server is asked about itself and its bookmark link.
    std::optional<CacheReads> reads;
    if (!force) {
        const std::shared_ptr<ServerProfile> early = m_settings ? m_settings->profile() : nullptr;
        const std::optional<QString> earlyFolder = early ? cacheFolder(early->uid()) : std::nullopt;
        if (early && isFresh(*early, earlyFolder, now()) && !(prefetched && prefetched->folder == *earlyFolder))
            reads.emplace(startCacheReads(*earlyFolder));
    }

    if (!serverAnswered) {
        const std::optional<Models::Main::ServerInfo> info = co_await Providers::ServerProvider::getServerInfo();
        if (!self || !isCurrent(generation))
            co_return;
        if (!info) {
            qCInfo(lcArchives) << "no server information; the library stays empty";
            co_return;
        }
    }
    const std::shared_ptr<ServerProfile> profile = m_settings ? m_settings->profile() : nullptr;
    if (!profile)
        co_return;
    const std::optional<QString> folder = cacheFolder(profile->uid());
    if (!folder)
        qCWarning(lcArchives) << "the profile's UID is not a UUID or there is no data folder; the library is not cached";
    else
        Extensions::SaveFileLeftovers::removeIn(*folder, [](QStringView name) {
            return name == indexFileName() || name == tagsFileName() || name == namespacesFileName();
        });

    if (m_storage && m_storage->localValue(legacyTimestampKey).isValid()) {
        try {
            m_storage->deleteObjectLocal(legacyTimestampKey);
        } catch (...) {
            CrashReporter::captureCurrent(QStringLiteral("removing the old cache time stamp setting"));
        }
    }

    ControlFlags *flags = m_api->controlFlags();
    if (flags->v0940()) {
        const std::optional<Models::Main::CategoryId> link = co_await Providers::CategoriesProvider::getBookmarkLink();
        if (!self || !isCurrent(generation))
            co_return;
        setBookmarkLink(link ? link->category_id : QString());
    }
    const QString link = bookmarkLink();

    const qint64 current = now();
    const bool stale = !isFresh(*profile, folder, current);

    bool indexLoaded = false;
    bool indexFromServer = false;
    if (!force && !stale) {
        if (prefetched && prefetched->folder == *folder) {
            CacheDecodes decodes = std::move(*prefetched);
            prefetched.reset();
            indexLoaded = co_await loadDecodedCache(std::move(decodes), generation);
        } else {
            if (!reads || reads->folder != *folder)
                reads.emplace(startCacheReads(*folder));
            indexLoaded = co_await loadCache(std::move(*reads), generation);
        }
        if (!self || !isCurrent(generation))
            co_return;
    }
    if (!indexLoaded) {
        QString target = folder.value_or(QString());
        const UpdateOutcome outcome = co_await updateFolder(std::move(target), generation);
        if (!self || !isCurrent(generation))
            co_return;
        indexLoaded = outcome.indexLoaded;
        indexFromServer = outcome.indexFromServer;
        // Renewed only once the files hold the server's state: a failed refresh must not make old files look
        // fresh for a day. A cache that was fresh but unreadable keeps its stamp.
        if ((force || stale) && outcome.complete) {
            profile->setCacheTimestamp(current);
            m_settings->requestProfileSave();
        }
    }

    releaseLater(std::move(retired));

    // Only a complete index can say which bookmarked archives are gone; after a failed load it would say
    // "all of them".
    if (indexLoaded && !link.isEmpty() && flags->v0940Edit() && profile->synchronizeBookmarks())
        co_await synchronizeBookmarks(profile, link, indexFromServer, generation);
}

void ArchivesService::prefetchCache(const QString &uid, std::function<QByteArray(const QString &)> read)
{
    m_prefetch.reset();
    const std::optional<QString> folder = cacheFolder(uid);
    if (!folder || !read)
        return;
    const auto file = [read = std::move(read)](const QString &path) {
        CacheFile bytes{path, std::nullopt};
        try {
            bytes.text = read(path);
        } catch (const std::exception &e) {
            qCDebug(lcArchives) << "no usable cache file:" << e.what();
        }
        return bytes;
    };
    const auto path = [&folder](const QString &name) { return *folder + QLatin1Char('/') + name; };
    m_prefetch = std::make_unique<CacheDecodes>(CacheDecodes{
        *folder,
        Extensions::PoolTask::run(&m_indexPool, [file, at = path(indexFileName())] { return decodeCacheFile<Index>(file(at)); }),
        Extensions::PoolTask::run([file, at = path(tagsFileName())] { return decodeCacheFile<QList<TagStats>>(file(at)); }),
        Extensions::PoolTask::run(
            [file, at = path(namespacesFileName())] { return decodeCacheFile<QStringList>(file(at)); })});
}

QCoro::Task<> ArchivesService::update(QString folder)
{
    co_await updateFolder(std::move(folder), m_generation.load());
}

QCoro::Task<ArchivesService::UpdateOutcome> ArchivesService::updateFolder(QString folder, quint64 generation)
{
    QPointer<ArchivesService> self(this);
    UpdateOutcome outcome;
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        qCWarning(lcArchives) << "the cache folder cannot be created:" << folder;
    const bool incremental = m_settings && m_settings->useIncrementalCaching();

    // Both requests go out before either is awaited.
    QCoro::Task<IndexFetch> indexTask = fetchIndex(incremental, &m_indexPool);
    QCoro::Task<std::optional<TagsBuild>> tagsTask = fetchTags();
    IndexFetch index = co_await indexTask;
    std::optional<TagsBuild> tags = co_await tagsTask;
    if (!self || !isCurrent(generation))
        co_return outcome;

    if (index.build)
        setIndex(std::move(index.build->index));
    if (tags)
        setTags(tags->tags, tags->namespaces);
    outcome.indexLoaded = index.skipped || index.build.has_value();
    outcome.indexFromServer = index.build.has_value();

    bool written = !folder.isEmpty() && isCurrent(generation);
    if (written) {
        const auto path = [&folder](const QString &name) { return folder + QLatin1Char('/') + name; };
        // A part that did not arrive leaves its file as it was. The writes run side by side.
        std::vector<QCoro::Task<bool>> writes;
        if (index.build)
            writes.push_back(writeCacheFile(m_files, path(indexFileName()), std::move(index.build->json)));
        if (tags) {
            writes.push_back(writeCacheFile(m_files, path(tagsFileName()), std::move(tags->tagsJson)));
            writes.push_back(writeCacheFile(m_files, path(namespacesFileName()), std::move(tags->namespacesJson)));
        }
        for (QCoro::Task<bool> &write : writes) {
            const bool ok = co_await write;
            written = written && ok;
        }
    }
    outcome.complete = outcome.indexLoaded && tags.has_value() && written;
    co_return outcome;
}

QCoro::Task<bool> ArchivesService::loadCache(CacheReads reads, quint64 generation)
{
    QPointer<ArchivesService> self(this);
    const QString indexPath = reads.folder + QLatin1Char('/') + indexFileName();
    const QString tagsPath = reads.folder + QLatin1Char('/') + tagsFileName();
    const QString namespacesPath = reads.folder + QLatin1Char('/') + namespacesFileName();
    // Each result lands in a local of its own: g++ 12 destroys a co_await result twice inside a braced init.
    CacheFile indexFile{indexPath, std::nullopt};
    indexFile.text = co_await reads.index;
    CacheFile tagsFile{tagsPath, std::nullopt};
    tagsFile.text = co_await reads.tags;
    CacheFile namespacesFile{namespacesPath, std::nullopt};
    namespacesFile.text = co_await reads.namespaces;
    if (!self || !isCurrent(generation))
        co_return false;

    CacheDecodes decodes{reads.folder,
                         Extensions::PoolTask::run(&m_indexPool, &decodeCacheFile<Index>, std::move(indexFile)),
                         Extensions::PoolTask::run(&decodeCacheFile<QList<TagStats>>, std::move(tagsFile)),
                         Extensions::PoolTask::run(&decodeCacheFile<QStringList>, std::move(namespacesFile))};
    co_return co_await loadDecodedCache(std::move(decodes), generation);
}

QCoro::Task<bool> ArchivesService::loadDecodedCache(CacheDecodes decodes, quint64 generation)
{
    QPointer<ArchivesService> self(this);
    const QString indexPath = decodes.folder + QLatin1Char('/') + indexFileName();
    const QString tagsPath = decodes.folder + QLatin1Char('/') + tagsFileName();
    const QString namespacesPath = decodes.folder + QLatin1Char('/') + namespacesFileName();
    CacheDecode<Index> index = co_await FutureExtensions::takeResult(std::move(decodes.index));
    CacheDecode<QList<TagStats>> tags = co_await FutureExtensions::takeResult(std::move(decodes.tags));
    CacheDecode<QStringList> namespaces = co_await FutureExtensions::takeResult(std::move(decodes.namespaces));
    if (!self)
        co_return false;
    moveDamagedAside(index, indexPath);
    moveDamagedAside(tags, tagsPath);
    moveDamagedAside(namespaces, namespacesPath);

    const std::pair<QString, const QString *> damaged[] = {{indexPath, index.damaged ? &index.aside : nullptr},
                                                           {tagsPath, tags.damaged ? &tags.aside : nullptr},
                                                           {namespacesPath, namespaces.damaged ? &namespaces.aside : nullptr}};
    for (const auto &[path, aside] : damaged) {
        if (!aside)
            continue;
        const QString name = QFileInfo(path).fileName();
        const QString content = aside->isEmpty()
            ? QStringLiteral("The cache file \"%1\" could not be read. The library is loaded from the server.").arg(name)
            : QStringLiteral("The cache file \"%1\" could not be read and was moved aside as \"%2\". The library is "
                             "loaded from the server.")
                  .arg(name, QFileInfo(*aside).fileName());
        Messages::ShowNotification::send(QStringLiteral("Damaged library cache"), content, 10000,
                                         Messages::NotificationSeverity::Warning);
    }
    if (!self || !isCurrent(generation) || !index.ok || !tags.ok || !namespaces.ok)
        co_return false;
    setIndex(std::make_shared<Index>(std::move(index.value)));
    setTags(std::move(tags.value), std::move(namespaces.value));
    co_return true;
}

QCoro::Task<> ArchivesService::synchronizeBookmarks(std::shared_ptr<ServerProfile> profile, QString link,
                                                    bool indexFromServer, quint64 generation)
{
    QPointer<ArchivesService> self(this);
    const std::optional<Models::Main::Category> category = co_await Providers::CategoriesProvider::getCategory(link);
    if (!self || !isCurrent(generation))
        co_return;
    if (category) {
        QList<std::pair<QString, Archive>> found;
        for (const QString &id : category->archives) {
            if (!PathSafety::isValidArchiveId(id)) {
                qCWarning(lcArchives).noquote() << "the bookmark category names an invalid id; left alone:" << shownId(id);
                continue;
            }
            // The archive list never holds tankoubons, so their absence from the index says nothing.
            if (id.startsWith(tankoubonIdPrefix))
                continue;
            std::optional<Archive> archive = co_await lookUpOrFetch(id, generation);
            if (!self || !isCurrent(generation))
                co_return;
            if (archive) {
                found.append({id, std::move(*archive)});
            } else if (indexFromServer) {
                // The server's own full list, fetched just now, does not have it: the category keeps a dead id.
                co_await Providers::CategoriesProvider::removeArchiveFromCategory(link, id);
                if (!self || !isCurrent(generation))
                    co_return;
            } else {
                // A cached index (up to a day old) or a failed lookup cannot tell a new archive from a gone one.
                qCInfo(lcArchives) << "bookmarked archive" << id << "is not known yet; left in the category";
            }
        }
        const bool tracksProgress = m_api->controlFlags()->serverTracksProgress();
        profile->setBookmarks(reconcileBookmarks(profile->bookmarks(), category->archives, found, tracksProgress));
    }
    m_settings->requestProfileSave();
}

std::optional<Archive> ArchivesService::getArchive(const QString &id) const
{
    const std::shared_ptr<const Index> index = archives();
    const auto it = index->constFind(id);
    if (it == index->cend())
        return std::nullopt;
    return *it;
}

QCoro::Task<std::optional<Archive>> ArchivesService::getOrAddArchive(QString id)
{
    return lookUpOrFetch(std::move(id), m_generation.load());
}

QCoro::Task<std::optional<Archive>> ArchivesService::lookUpOrFetch(QString id, quint64 generation)
{
    if (std::optional<Archive> known = getArchive(id))
        co_return known;
    if (!m_settings || !m_settings->useIncrementalCaching())
        co_return std::nullopt;
    if (!PathSafety::isValidArchiveId(id)) {
        qCWarning(lcArchives).noquote() << "not looking up an invalid archive id:" << shownId(id);
        co_return std::nullopt;
    }
    QPointer<ArchivesService> self(this);
    std::optional<Archive> fetched = co_await Providers::ArchivesProvider::getArchive(id);
    // A record fetched for an index that a reload has replaced since is handed out, not kept.
    if (!fetched || !self || !isCurrent(generation))
        co_return fetched;
    // Of two lookups of one id the record added first stays; each caller gets the one it fetched.
    changeIndex([&id, &fetched](Index &index) {
        if (index.contains(id))
            return false;
        index.insert(id, *fetched);
        return true;
    });
    co_return fetched;
}

void ArchivesService::openTab(const Archive &archive, bool select, std::optional<QList<Archive>> list)
{
    m_tabs->openTab(Models::Tab::Archive, select,
                    {QVariant::fromValue(archive), QVariant::fromValue(list.value_or(QList<Archive>{}))});
}

QCoro::Task<bool> ArchivesService::deleteArchive(QString id)
{
    const std::optional<Archive> cached = getArchive(id);
    if (!cached)
        co_return false;
    QPointer<ArchivesService> self(this);
    const std::optional<Models::Main::DeleteArchiveResult> result =
        co_await Providers::ArchivesProvider::deleteArchive(id);
    if (!result) {
        Messages::ShowNotification::send(QStringLiteral("Unable to delete archive"), QString(), 0,
                                         Messages::NotificationSeverity::Error);
        co_return false;
    }
    if (!result->success) {
        Messages::ShowNotification::send(QStringLiteral("An error ocurred while deleting archive"),
                                         QStringLiteral("Metadata has been deleted, remove file manually."), 0,
                                         Messages::NotificationSeverity::Warning);
    }
    // Either way the server's metadata is gone, so the archive goes here too.
    if (self)
        forgetArchive(*cached);
    co_return true;
}

void ArchivesService::forgetArchive(const Archive &archive)
{
    const QString &id = archive.arcid;
    const std::shared_ptr<ServerProfile> profile = m_settings ? m_settings->profile() : nullptr;
    if (profile) {
        QList<std::shared_ptr<BookmarkedArchive>> bookmarks = profile->bookmarks();
        const auto bookmarked = [&id](const std::shared_ptr<BookmarkedArchive> &b) { return b && b->archiveID == id; };
        if (bookmarks.removeIf(bookmarked) > 0)
            profile->setBookmarks(bookmarks);
        QList<Models::Main::ArchiveHit> pairs = profile->markedAsNonDuplicated();
        const auto names = [&id](const Models::Main::ArchiveHit &pair) { return pair.left == id || pair.right == id; };
        if (pairs.removeIf(names) > 0)
            profile->setMarkedAsNonDuplicated(pairs);
    }
    Messages::Messenger::defaultInstance().send(Messages::DeleteArchiveMessage(archive));
    if (m_tabs) {
        for (const QString &tabId : {QStringLiteral("Edit_") + id, QStringLiteral("Archive_") + id}) {
            if (const std::shared_ptr<ICustomTab> tab = m_tabs->getTabFromId(tabId))
                m_tabs->closeTab(tab);
        }
    }
    changeIndex([&id](Index &index) { return index.remove(id); });
    if (profile)
        m_settings->requestProfileSave();
}

void ArchivesService::releaseLater(std::shared_ptr<const Index> index)
{
    if (!index || index.use_count() > 1 || index->isEmpty())
        return;
    Extensions::PoolTask::run(&m_indexPool, [index = std::move(index)]() mutable { index.reset(); });
}

void ArchivesService::setIndex(std::shared_ptr<Index> index)
{
    std::shared_ptr<const Index> previous;
    {
        QWriteLocker lock(&m_lock);
        previous = std::exchange(m_archives, std::move(index));
    }
    Q_EMIT archivesChanged();
    releaseLater(std::move(previous));
}

void ArchivesService::setTags(QList<TagStats> tags, QStringList namespaces)
{
    QList<TagStats> previous;
    {
        QWriteLocker lock(&m_lock);
        previous = std::exchange(m_tagStats, std::move(tags));
        m_namespaces = std::move(namespaces);
    }
    Q_EMIT tagStatsChanged();
    // A big library's statistics are hundreds of thousands of strings: freed like an index, off this thread.
    if (!previous.isEmpty())
        Extensions::PoolTask::run(&m_indexPool, [previous = std::move(previous)]() mutable { previous = QList<TagStats>(); });
}

void ArchivesService::setProgress(const QHash<QString, int> &progress)
{
    changeIndex([&progress](Index &index) {
        bool changed = false;
        for (auto it = progress.cbegin(); it != progress.cend(); ++it) {
            const auto found = index.constFind(it.key());
            if (found == index.cend() || found->progress == it.value())
                continue;
            index[it.key()].progress = it.value();
            changed = true;
        }
        return changed;
    });
}

bool ArchivesService::changeIndex(const std::function<bool(Index &)> &change)
{
    std::shared_ptr<const Index> previous;
    for (;;) {
        std::shared_ptr<Index> current;
        {
            QWriteLocker lock(&m_lock);
            if (m_archives.use_count() == 1) {
                // No reader holds the index, and none can take it while the lock is held: it changes in place,
                // at the cost of the change. The fence orders the last reader's reads before these writes.
                std::atomic_thread_fence(std::memory_order_acquire);
                if (!change(*m_archives))
                    return false;
                break;
            }
            current = m_archives;
        }
        // Readers keep the snapshots they hold: the change goes into a copy, made outside the lock so that they
        // are not kept waiting, which replaces the index unless another change came first.
        auto changed = std::make_shared<Index>(*current);
        if (!change(*changed))
            return false;
        QWriteLocker lock(&m_lock);
        if (m_archives == current) {
            previous = std::exchange(m_archives, std::move(changed));
            break;
        }
    }
    Q_EMIT archivesChanged();
    releaseLater(std::move(previous));
    return true;
}

void ArchivesService::setBookmarkLink(const QString &link)
{
    {
        QWriteLocker lock(&m_lock);
        if (m_bookmarkLink == link)
            return;
        m_bookmarkLink = link;
    }
    Q_EMIT bookmarkLinkChanged();
}

std::shared_ptr<const Index> ArchivesService::archives() const
{
    QReadLocker lock(&m_lock);
    return m_archives;
}

QList<TagStats> ArchivesService::tagStats() const
{
    QReadLocker lock(&m_lock);
    return m_tagStats;
}

QStringList ArchivesService::namespaces() const
{
    QReadLocker lock(&m_lock);
    return m_namespaces;
}

QString ArchivesService::bookmarkLink() const
{
    QReadLocker lock(&m_lock);
    return m_bookmarkLink;
}

} // namespace Tavrel::Shared::Services
