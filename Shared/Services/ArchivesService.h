#pragma once

#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/TagStats.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Tavrel::Shared::Models {
class ServerProfile;
}

namespace Tavrel::Shared::Services {

class ApiService;
class IFilesService;
class ISettingsStorageService;
class SettingsService;
class TabsService;

// The connected profile's library: the archive index by id, the tag statistics, the tag namespaces and the
// server's bookmark-link category, filled from the per-profile cache files while they are less than a day old
// and from the server otherwise. The one place that looks archives up by id, opens an archive tab and deletes
// an archive. Readers may be on any thread and hold snapshots that never change under them: a reload replaces the
// index as a whole, and a change of a few records is made in place while no reader holds the index.
//
// The flows run on the event loop of the thread that starts them (the UI thread): every request, file read and
// write, decode and encode runs on a worker, and what they built is put in place in one step when it is back.
// A reload that a newer one has overtaken drops whatever it still gets.
class ArchivesService : public QObject
{
    Q_OBJECT

public:
    using Index = QHash<QString, Models::Main::Archive>;
    // Now, in Unix seconds (UTC).
    using Clock = std::function<qint64()>;

    // The cache files are used while they are at most this old.
    static constexpr qint64 cacheLifetimeSeconds = 86400;
    [[nodiscard]] static QString metadataFolderName() { return QStringLiteral("Metadata"); }
    [[nodiscard]] static QString indexFileName() { return QStringLiteral("Index-v4.json"); }
    [[nodiscard]] static QString tagsFileName() { return QStringLiteral("Tags-v2.json"); }
    [[nodiscard]] static QString namespacesFileName() { return QStringLiteral("Namespaces-v2.json"); }

    ArchivesService(std::shared_ptr<IFilesService> files, std::shared_ptr<ISettingsStorageService> storage,
                    std::shared_ptr<SettingsService> settings, std::shared_ptr<TabsService> tabs,
                    std::shared_ptr<ApiService> api, QObject *parent = nullptr);
    ~ArchivesService() override;

    // Reloads everything for the current profile; `force` skips the cache files. Bookmarks are brought in line
    // with the server's bookmark category only when the index was loaded in full by this reload. The server is
    // first asked about itself, unless `serverAnswered` says the caller has just had its answer.
    QCoro::Task<> reloadArchives(bool force, bool serverAnswered = false);
    // Starts reading and decoding the cache files of the profile `uid` on workers, with `read` (a whole file's
    // bytes; it raises when the file cannot be read), before the UI thread is free to. The next reload takes
    // the result if it would read that profile's files; any other reload lets it go. The decoding never moves a
    // damaged file aside: the reload that takes it does.
    void prefetchCache(const QString &uid, std::function<QByteArray(const QString &)> read);
    // Fetches the index, tags and namespaces from the server and writes them into `folder` (an empty folder:
    // nothing is written).
    QCoro::Task<> update(QString folder);

    // A lookup in the index only.
    [[nodiscard]] std::optional<Models::Main::Archive> getArchive(const QString &id) const;
    // The lookup, falling back to the server when incremental caching is on.
    QCoro::Task<std::optional<Models::Main::Archive>> getOrAddArchive(QString id);
    // Opens the archive's tab; `list` is the page's ordered archives, the tab's previous and next.
    void openTab(const Models::Main::Archive &archive, bool select = true,
                 std::optional<QList<Models::Main::Archive>> list = std::nullopt);
    // Deletes the archive on the server; true when the server no longer has it (its file may be left over).
    // Its bookmark, its not-duplicated pairs and its tabs go with it.
    QCoro::Task<bool> deleteArchive(QString id);

    // Snapshots; safe from any thread.
    [[nodiscard]] std::shared_ptr<const Index> archives() const;
    [[nodiscard]] QList<Models::Main::TagStats> tagStats() const;
    [[nodiscard]] QStringList namespaces() const;
    [[nodiscard]] QString bookmarkLink() const;
    // The settings page changes it after telling the server; any thread.
    void setBookmarkLink(const QString &link);
    // Sets the reading progress (the first page being 1) of the archives the index holds, in one change of the
    // index; ids it does not hold are skipped. Any thread.
    void setProgress(const QHash<QString, int> &progress);

    // The files service's local folder followed by "Metadata"; none when that folder is not a real one.
    [[nodiscard]] std::optional<QString> metadataFolder() const;
    // A profile's cache folder; none for a UID that is not a UUID.
    [[nodiscard]] std::optional<QString> cacheFolder(const QString &uid) const;

    // For tests: where "now" comes from.
    void setClock(Clock clock);

Q_SIGNALS:
    // The index was replaced or grew (emitted on the thread that changed it).
    void archivesChanged();
    // The tag statistics and the namespaces were replaced.
    void tagStatsChanged();
    void bookmarkLinkChanged();

private:
    struct UpdateOutcome;
    struct CacheReads;
    struct CacheDecodes;

    [[nodiscard]] bool isCurrent(quint64 generation) const;
    [[nodiscard]] qint64 now() const;
    QCoro::Task<UpdateOutcome> updateFolder(QString folder, quint64 generation);
    // The profile's cache files are at most a day old (a stamp from the future does not count).
    [[nodiscard]] static bool isFresh(const Models::ServerProfile &profile, const std::optional<QString> &folder,
                                      qint64 now);
    [[nodiscard]] CacheReads startCacheReads(const QString &folder) const;
    // Uses the cache files; false when one is missing or damaged (a damaged one is moved aside).
    QCoro::Task<bool> loadCache(CacheReads reads, quint64 generation);
    QCoro::Task<bool> loadDecodedCache(CacheDecodes decodes, quint64 generation);
    QCoro::Task<> synchronizeBookmarks(std::shared_ptr<Models::ServerProfile> profile, QString link,
                                       bool indexFromServer, quint64 generation);
    QCoro::Task<std::optional<Models::Main::Archive>> lookUpOrFetch(QString id, quint64 generation);
    // Takes a deleted archive out of the index, the profile and the tabs.
    void forgetArchive(const Models::Main::Archive &archive);

    void setIndex(std::shared_ptr<Index> index);
    // Applies `change` (true when it changed something) to the index and tells the views. Costs what the change
    // costs while no reader holds a snapshot; else the change goes into a copy, which the snapshots never see.
    bool changeIndex(const std::function<bool(Index &)> &change);
    // Frees an index that nobody else holds on the index thread.
    void releaseLater(std::shared_ptr<const Index> index);
    void setTags(QList<Models::Main::TagStats> tags, QStringList namespaces);

    std::shared_ptr<IFilesService> m_files;
    std::shared_ptr<ISettingsStorageService> m_storage;
    std::shared_ptr<SettingsService> m_settings;
    std::shared_ptr<TabsService> m_tabs;
    std::shared_ptr<ApiService> m_api;
    Clock m_clock;
    // The one thread that builds indexes and frees old ones and old tag statistics: a library's records are
    // freed where they were made, and the next index is built in the memory the last one left. Freeing a whole
    // library takes a while, and the thread that swaps indexes (the UI thread) does not wait for it.
    QThreadPool m_indexPool;
    // Grows with every reload; work started under an older value puts nothing in place.
    std::atomic<quint64> m_generation{0};
    // The cache files decoding ahead of the first reload; UI thread.
    std::unique_ptr<CacheDecodes> m_prefetch;

    mutable QReadWriteLock m_lock;
    // Handed out as const snapshots; changed in place only while nobody else holds it.
    std::shared_ptr<Index> m_archives;
    QList<Models::Main::TagStats> m_tagStats;
    QStringList m_namespaces;
    QString m_bookmarkLink;
};

} // namespace Tavrel::Shared::Services
