#pragma once

#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/TagStats.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Tavrel::Shared::Services {

class ApiService;
class IFilesService;
class ISettingsStorageService;
class SettingsService;
class TabsService;

// The connected profile's library: the archive index by id, the tag statistics, the tag namespaces and the
// server's bookmark-link category, filled from the per-profile cache files while they are less than a day old
// and from the server otherwise. The one place that looks archives up by id, opens an archive tab and deletes
// an archive. Readers may be on any thread; the index is replaced as a whole.
class ArchivesService : public QObject
{
    Q_OBJECT

public:
    using Index = QHash<QString, Models::Main::Archive>;

    ArchivesService(std::shared_ptr<IFilesService> files, std::shared_ptr<ISettingsStorageService> storage,
                    std::shared_ptr<SettingsService> settings, std::shared_ptr<TabsService> tabs,
                    std::shared_ptr<ApiService> api, QObject *parent = nullptr);
    ~ArchivesService() override;

    // Reloads everything for the current profile; `force` skips the cache files.
    QCoro::Task<> reloadArchives(bool force);
    // Fetches the index, tags and namespaces from the server and writes them into `folder`.
    QCoro::Task<> update(QString folder);

    // A lookup in the index only.
    [[nodiscard]] std::optional<Models::Main::Archive> getArchive(const QString &id) const;
    // The lookup, falling back to the server when incremental caching is on.
    QCoro::Task<std::optional<Models::Main::Archive>> getOrAddArchive(QString id);
    // Opens the archive's tab; `list` is the page's ordered archives, the tab's previous and next.
    void openTab(const Models::Main::Archive &archive, bool select = true,
                 std::optional<QList<Models::Main::Archive>> list = std::nullopt);
    QCoro::Task<bool> deleteArchive(QString id);

    // Snapshots; safe from any thread.
    [[nodiscard]] std::shared_ptr<const Index> archives() const;
    [[nodiscard]] QList<Models::Main::TagStats> tagStats() const;
    [[nodiscard]] QStringList namespaces() const;
    [[nodiscard]] QString bookmarkLink() const;

Q_SIGNALS:
    // The index was replaced or grew (emitted on the thread that changed it).
    void archivesChanged();

private:
    std::shared_ptr<IFilesService> m_files;
    std::shared_ptr<ISettingsStorageService> m_storage;
    std::shared_ptr<SettingsService> m_settings;
    std::shared_ptr<TabsService> m_tabs;
    std::shared_ptr<ApiService> m_api;

    mutable QReadWriteLock m_lock;
    std::shared_ptr<const Index> m_archives;
    QList<Models::Main::TagStats> m_tagStats;
    QStringList m_namespaces;
    QString m_bookmarkLink;
};

} // namespace Tavrel::Shared::Services
