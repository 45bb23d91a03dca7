#include "Shared/Services/ArchivesService.h"

#include "Shared/Services/ApiService.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabsService.h"

#include <QReadLocker>
#include <QVariant>
#include <QWriteLocker>

#include <utility>

namespace Tavrel::Shared::Services {

ArchivesService::ArchivesService(std::shared_ptr<IFilesService> files, std::shared_ptr<ISettingsStorageService> storage,
                                 std::shared_ptr<SettingsService> settings, std::shared_ptr<TabsService> tabs,
                                 std::shared_ptr<ApiService> api, QObject *parent)
    : QObject(parent)
    , m_files(std::move(files))
    , m_storage(std::move(storage))
    , m_settings(std::move(settings))
    , m_tabs(std::move(tabs))
    , m_api(std::move(api))
    , m_archives(std::make_shared<const Index>())
{
}

ArchivesService::~ArchivesService() = default;

// Loading, deletion and bookmark synchronisation are being built; lookups work on what the index holds.
QCoro::Task<> ArchivesService::reloadArchives(bool)
{
    co_return;
}

QCoro::Task<> ArchivesService::update(QString)
{
    co_return;
}

std::optional<Models::Main::Archive> ArchivesService::getArchive(const QString &id) const
{
    const std::shared_ptr<const Index> index = archives();
    const auto it = index->constFind(id);
    if (it == index->cend())
        return std::nullopt;
    return *it;
}

QCoro::Task<std::optional<Models::Main::Archive>> ArchivesService::getOrAddArchive(QString id)
{
    co_return getArchive(id);
}

void ArchivesService::openTab(const Models::Main::Archive &archive, bool select,
                              std::optional<QList<Models::Main::Archive>> list)
{
    m_tabs->openTab(Models::Tab::Archive, select,
                    {QVariant::fromValue(archive), QVariant::fromValue(list.value_or(QList<Models::Main::Archive>{}))});
}

QCoro::Task<bool> ArchivesService::deleteArchive(QString)
{
    co_return false;
}

std::shared_ptr<const ArchivesService::Index> ArchivesService::archives() const
{
    QReadLocker lock(&m_lock);
    return m_archives;
}

QList<Models::Main::TagStats> ArchivesService::tagStats() const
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
