#pragma once

#include "Shared/Extensions/KeyedAsyncLock.h"
#include "Shared/Extensions/LruCache.h"
#include "Shared/Extensions/RetrySchedule.h"
#include "Shared/Http/CancellationToken.h"
#include "Shared/Services/IService.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Tavrel::Shared::Services {

class IFilesService;
class ImageProcessingService;
class ThumbnailFolderIndex;

// Page images, their pixel sizes and page thumbnails, fetched from the connected server and kept: pages in
// memory only, sizes in memory without expiry, thumbnails in memory and in a disk cache under the local data
// folder ("Images/Thumbnails/<first two characters of the id>/<id>/<page>.cache", the bytes as the server sent
// them). Page 0 is an archive's own thumbnail; other pages count from 1.
//
// A thumbnail comes from memory, then from its cache file, then from the server. The disk is not read for what
// the service knows is not there: once the start-up pruning has listed the folder, a thumbnail that has no file
// goes to the server at once instead of after a read on the pool that can only find nothing (a grid of new
// covers would otherwise send no request until every card was made). A downloaded thumbnail's file is written
// behind the thumbnail it hands out, in arrival order by one pool task, so no card waits for a synced write;
// waitForThumbnailWrites() awaits those writes, and deleting or measuring the cache awaits them first.
//
// Every fetch of one key runs under that key's lock and looks at the cache again once it holds it, so views
// that ask for the same thing at once cause one download. The flows continue on the thread that awaits them
// (which needs an event loop, as every server call does); file work and image identification run on the
// thread pool. Any thread; no operation raises but deleteThumbnailCache() and getThumbnailCacheSize(). Made
// through std::make_shared (as the container does), a flow keeps the service alive until it ends; a write
// behind keeps only what it needs, never the service.
class ImagesService : public IService, public std::enable_shared_from_this<ImagesService>
{
public:
    // Bytes with the moment they were stored, so that a forced fetch that had to wait can tell a download made
    // by the holder it waited for from one made before it asked.
    struct CachedBytes
    {
        QByteArray bytes;
        quint64 stamp = 0;
    };
    using BytesCache = Extensions::LruCache<QString, CachedBytes>;
    using SizeCache = Extensions::LruCache<QString, QSize>;

    // The settings of the three caches and of the lock.
    [[nodiscard]] static BytesCache::Options pageCacheOptions();
    [[nodiscard]] static SizeCache::Options sizeCacheOptions();
    [[nodiscard]] static BytesCache::Options thumbnailCacheOptions();
    [[nodiscard]] static Extensions::KeyedAsyncLock::Options lockOptions();

    // How many requests a thumbnail that the server is still making may cost (one more than the budget).
    static constexpr int thumbnailRetryBudget = 20;
    // The pauses between two tries after a 202 that holds no job: 250 ms, doubling, at most 5 s.
    [[nodiscard]] static Extensions::RetrySchedule thumbnailRetrySchedule() { return {}; }
    // Cache files older than this, or empty, go at the next start, with what a killed write left beside one.
    static constexpr int thumbnailMaxAgeDays = 14;

    // Creates the thumbnail folder and configures the image codecs. Without a local data folder (the core's
    // stub files service) there is no disk cache: thumbnails are kept in memory only.
    ImagesService(std::shared_ptr<IFilesService> files, std::shared_ptr<ImageProcessingService> imageProcessing);
    ~ImagesService() override;
    ImagesService(const ImagesService &) = delete;
    ImagesService &operator=(const ImagesService &) = delete;

    // Empties the memory caches and prunes the thumbnail folder, which also lists what it holds; pruning
    // failures go to the crash reporter.
    QCoro::Task<> init() override;

    // A page image by its server path; `force` downloads it again. None for no path, a failed download or
    // cancellation.
    QCoro::Task<std::optional<QByteArray>> getImageCached(QString path, bool force = false,
                                                          Http::CancellationToken cancellation = {});

    // The page's width and height as its bytes tell them; (0, 0) when unknown (no path, no page, cancelled).
    // An image the library cannot identify is cached as (0, 0) too.
    QCoro::Task<QSize> getImageSizeCached(QString path, Http::CancellationToken cancellation = {});

    // The page's size when it is known already, without waiting or measuring; none when it is not.
    [[nodiscard]] std::optional<QSize> knownImageSize(const QString &path) { return m_sizeCache.get(path); }
    // Keeps a page's size that its caller read from the page's bytes itself (with a decode of them).
    void noteImageSize(const QString &path, QSize size) { m_sizeCache.insert(path, size); }

    // A page thumbnail: memory, then disk (unless the folder is known not to hold it), then the server, whose
    // bytes are handed out before their file is written. `force` fetches it again and replaces the file; `skip`
    // fetches it without reading or writing any cache. A cache file cut short is dropped and fetched again. None
    // for an id that is not a server id, a failed fetch or cancellation. A file that cannot be written goes to
    // the crash reporter; the thumbnail is still given.
    QCoro::Task<std::optional<QByteArray>> getThumbnailCached(QString id, int page, bool force = false,
                                                              bool skip = false,
                                                              Http::CancellationToken cancellation = {});

    // The server's thumbnail, waiting for the server's job while it makes one, at most thumbnailRetryBudget + 1
    // requests in all; after a 202 that holds no job, it asks again after the schedule's pause. Touches no cache.
    // A thumbnail that fails so is told once per burst: while any thumbnail fetch runs, the first one that gives
    // up shows "Error while decoding response" and the others stay silent, so a grid of such covers gives one
    // notification, not one per card. A cancelled fetch says nothing.
    QCoro::Task<std::optional<QByteArray>> getThumbnailRaw(QString id, int page,
                                                           Http::CancellationToken cancellation = {});
    // Replaces the pauses of getThumbnailRaw() (tests use short ones). Set before the first fetch.
    void setThumbnailRetrySchedule(Extensions::RetrySchedule schedule) { m_thumbnailRetry = schedule; }

    // Every queued cache file written: until the writer has stopped, writes queued while waiting included.
    QCoro::Task<> waitForThumbnailWrites();

    // After the running writes, so none lands after it: empties the memory caches and deletes the disk cache
    // (the thumbnail folder itself stays). Raises FileAccessError when something could not be deleted.
    QCoro::Task<> deleteThumbnailCache();
    // Bytes of every file under the thumbnail folder, the running writes included. Raises FileAccessError when
    // the folder cannot be read.
    QCoro::Task<qint64> getThumbnailCacheSize();
    // Run on the pool with each entry that deleting or measuring the cache has listed, before it is deleted or
    // measured (tests make entries vanish there). Set while neither runs.
    using CacheEntryStep = std::function<void(const QString &path)>;
    void setCacheEntryStep(CacheEntryStep step) { m_cacheEntryStep = std::move(step); }

    // Empty when there is no disk cache.
    [[nodiscard]] QString thumbnailFolder() const { return m_thumbnailFolder; }
    // The cache file of a page's thumbnail; none for an invalid id or without a disk cache.
    [[nodiscard]] std::optional<QString> thumbnailPath(const QString &id, int page) const;
    [[nodiscard]] static QString thumbnailKey(const QString &id, int page);

    // A cache file as the cache reads it: its bytes; none for a missing or empty file (the leftover of a failed
    // write), with `damaged` for bytes that end before their image does, and with `error` for a file that
    // cannot be read. The cache fetches such a thumbnail again and writes its file anew. Blocks: for the pool.
    struct CacheFileRead
    {
        std::optional<QByteArray> bytes;
        bool damaged = false;
        QString error;
    };
    [[nodiscard]] static CacheFileRead readThumbnailFile(const QString &path);
    // Writes a cache file whole or leaves the old one, through a save file: a reader never sees half a thumbnail,
    // and a full disk leaves no temporary file. Empty on success, else the reason. Blocks: for the pool, where
    // the writes behind run it.
    [[nodiscard]] static QString writeThumbnailFile(const QString &path, const QByteArray &bytes);

    // The memory caches, for figures and tests.
    [[nodiscard]] BytesCache &pageCache() { return m_pageCache; }
    [[nodiscard]] SizeCache &sizeCache() { return m_sizeCache; }
    [[nodiscard]] BytesCache &thumbnailCache() { return m_thumbnailCache; }
    // What the service knows the thumbnail folder holds.
    [[nodiscard]] const ThumbnailFolderIndex &folderIndex() const { return *m_folderIndex; }

private:
    [[nodiscard]] quint64 nextStamp() { return m_stamps.fetch_add(1, std::memory_order_relaxed) + 1; }
    [[nodiscard]] quint64 currentStamp() const { return m_stamps.load(std::memory_order_relaxed); }
    void clearMemory();
    // Queues a thumbnail's cache file for the writer, after every write queued before it.
    void writeBehind(const QString &key, const QString &file, const QByteArray &bytes);

    // The cache files still to be written, in the order their thumbnails came, by one pool task at a time: a
    // screenful of covers arrives at once, and one writer spares the caller a thread start per cover and the
    // folder a crowd of writers making folders side by side. Shared with that task, which may outlive the service.
    struct WriteQueue;
    // The thumbnail fetches running now, and whether their burst has told its failure yet.
    struct FailureBurst;

    std::shared_ptr<IFilesService> m_files;
    std::shared_ptr<ImageProcessingService> m_imageProcessing;
    Extensions::KeyedAsyncLock m_lock;
    BytesCache m_pageCache;
    SizeCache m_sizeCache;
    BytesCache m_thumbnailCache;
    QString m_thumbnailFolder;
    std::atomic<quint64> m_stamps{0};
    // Shared with the writes behind, which may outlive the service.
    std::shared_ptr<ThumbnailFolderIndex> m_folderIndex;
    std::shared_ptr<WriteQueue> m_writes;
    std::shared_ptr<FailureBurst> m_failures;
    Extensions::RetrySchedule m_thumbnailRetry = thumbnailRetrySchedule();
    CacheEntryStep m_cacheEntryStep;
};

} // namespace Tavrel::Shared::Services
