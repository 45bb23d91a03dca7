/*
 * Shows the archives behind the profile's bookmarks and copies those bookmarks to the server. A
 * reload clears the list, looks up one bookmark after another and appends what it finds through
 * the dispatcher; a migration sends one or two requests per bookmark and then decides whether
 * synchronisation may be turned on. Deletion messages change the same list. The view model may be
 * destroyed while a coroutine waits, so both coroutines work on local copies of the services, and
 * a reload also checks that the object still exists.
 */
#include "Shared/ViewModels/BookmarksTabViewModel.h"

#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/Extensions/ThreadExtensions.h"
#include "Shared/Messages/DeleteArchiveMessage.h"
#include "Shared/Messages/Messenger.h"
#include "Shared/Messages/ShowNotification.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Providers/CategoriesProvider.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/ControlFlags.h"
#include "Shared/Services/IDispatcherService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Shared/ViewModels/Base/TextFormat.h"
#include "Shared/ViewModels/Items/ArchiveListModel.h"

#include <QHash>
#include <QPointer>
#include <QVariant>

#include <optional>
#include <utility>

namespace Tavrel::Shared::ViewModels {

using Models::Main::Archive;

namespace {

const QString migrateTitleKey = QStringLiteral("Tabs/Bookmarks/MigrateDialog/Title");
const QString migrateContentKey = QStringLiteral("Tabs/Bookmarks/MigrateDialog/Content");
const QString migratePrimaryKey = QStringLiteral("Tabs/Bookmarks/MigrateDialog/PrimaryButtonText");
const QString migrationCompletedKey = QStringLiteral("Tabs/Bookmarks/MigrationCompleted");
const QString migrationFailedKey = QStringLiteral("Tabs/Bookmarks/MigrationFailed");

QString localized(const std::shared_ptr<Services::PlatformService> &platform, const QString &key)
{
    // Falling back to the key also lets migrationFailedText() notice a missing text by comparing
    // the result with the key.
    return platform ? platform->getLocalizedString(key) : key;
}

// The warning after a migration in which `failed` of `total` bookmarks had a request refused.
QString migrationFailedText(const std::shared_ptr<Services::PlatformService> &platform, int failed, int total)
{
    QString pattern = localized(platform, migrationFailedKey);
    // A string table without this text still says how many failed.
    if (pattern == migrationFailedKey)
        pattern = QStringLiteral("{0} of {1} bookmarks could not be migrated");
    // The arguments are filled in by number, so a translation may put the total first. With 2 of
    // 10 failed, the fallback reads "2 of 10 bookmarks could not be migrated".
    return TextFormat::format(pattern, {QString::number(failed), QString::number(total)});
}

void notify(const QString &title, Messages::NotificationSeverity severity)
{
    Messages::ShowNotification::send(title, QString(), BookmarksTabViewModel::notificationDuration, severity);
}

} // namespace

BookmarksTabViewModel::BookmarksTabViewModel(std::shared_ptr<Services::ApiService> api,
                                             std::shared_ptr<Services::SettingsService> settings,
                                             std::shared_ptr<Services::ArchivesService> archives,
                                             std::shared_ptr<Services::IDispatcherService> dispatcher,
                                             std::shared_ptr<Services::PlatformService> platform, QObject *parent)
    : QObject(parent),
      m_api(std::move(api)),
      m_settings(std::move(settings)),
      m_archives(std::move(archives)),
      m_dispatcher(std::move(dispatcher)),
      m_platform(std::move(platform)),
      m_archiveList(new Items::ArchiveListModel(this))
{
    Messages::Messenger::defaultInstance().registerRecipient<Messages::DeleteArchiveMessage>(
        this, [](BookmarksTabViewModel &self, const Messages::DeleteArchiveMessage &message) { self.receive(message); });
}

BookmarksTabViewModel::~BookmarksTabViewModel()
{
    // The destructor's body runs before the members are destroyed, so no registration outlives the
    // state its handler uses.
    Messages::Messenger::defaultInstance().unregisterAll(this);
}

bool BookmarksTabViewModel::empty() const
{
    return m_archiveList->count() == 0;
}

QCoro::Task<> BookmarksTabViewModel::reload()
{
    // The flag is tested and set with no suspension in between, so two calls on the UI thread
    // cannot both get past this point.
    if (m_reloading)
        co_return;
    const QPointer<BookmarksTabViewModel> self(this);
    // Announces `empty` whichever way the reload ends, a throwing lookup included, so the tab never stays locked
    // out of reloading.
    m_reloading = true;
    const Extensions::ScopeGuard scope(this, [this] {
        m_reloading = false;
        Q_EMIT emptyChanged();
    });
    // Cleared before the profile is checked, so without a profile the list ends up empty instead
    // of keeping the previous one's archives.
    m_archiveList->clear();

    const std::shared_ptr<Models::ServerProfile> profile = m_settings ? m_settings->profile() : nullptr;
    if (!profile || !m_archives)
        co_return;
    const std::shared_ptr<Services::ArchivesService> archives = m_archives;
    const std::shared_ptr<Services::IDispatcherService> dispatcher = m_dispatcher;
    // Each lookup and append is awaited before the next one starts, which keeps the list in
    // bookmark order.
    for (const std::shared_ptr<Models::BookmarkedArchive> &bookmark : profile->bookmarks()) {
        const std::optional<Archive> archive = co_await archives->getOrAddArchive(bookmark->archiveID);
        if (!self)
            co_return;
        if (!archive)
            continue;
        // Built outside the co_await: g++ 12 destroys a lambda's captures twice when the lambda is a temporary
        // of the awaited expression.
        Services::IDispatcherService::Action add = [self, found = *archive] {
            if (self)
                self->m_archiveList->append(found);
        };
        // Without a dispatcher the append runs directly, on whichever thread the coroutine has
        // resumed.
        if (!dispatcher) {
            add();
            continue;
        }
        QCoro::Task<> adding = dispatcher->runAsync(std::move(add));
        co_await std::move(adding);
        if (!self)
            co_return;
    }
}

QCoro::Task<> BookmarksTabViewModel::migrate()
{
    if (!m_archives || !m_settings)
        co_return;
    const std::shared_ptr<Services::PlatformService> platform = m_platform;
    const QString link = m_archives->bookmarkLink();
    // With no linked category there is nowhere to copy to: the dialog is shown if there is a
    // platform service, and the profile stays untouched.
    if (link.isEmpty()) {
        if (!platform)
            co_return;
        co_await platform->openGenericDialog(localized(platform, migrateTitleKey),
                                             localized(platform, migratePrimaryKey), QString(), QString(),
                                             QVariant(localized(platform, migrateContentKey)));
        co_return;
    }
    const std::shared_ptr<Models::ServerProfile> profile = m_settings->profile();
    if (!profile)
        co_return;

    const std::shared_ptr<Services::ArchivesService> archives = m_archives;
    const std::shared_ptr<Services::SettingsService> settings = m_settings;
    const bool tracksProgress = m_api && m_api->controlFlags()->serverTracksProgress();
    // A copy of the list, so bookmarks added or removed during the requests change neither the
    // loop nor the total in the warning.
    const QList<std::shared_ptr<Models::BookmarkedArchive>> bookmarks = profile->bookmarks();

    // The two counters differ on purpose: failedAdds counts refused category requests,
    // failedBookmarks counts bookmarks with at least one refusal of either kind. If one bookmark
    // fails both requests and another only its progress, they end at 1 and 2.
    int failedAdds = 0;
    int failedBookmarks = 0;
    QHash<QString, int> progress;
    for (const std::shared_ptr<Models::BookmarkedArchive> &bookmark : bookmarks) {
        // Read before the first wait, because the record is shared and its page may move on
        // meanwhile.
        const QString id = bookmark->archiveID;
        const int page = bookmark->page;
        bool failed = false;
        // A refused add does not end the round; the bookmark's progress is still sent.
        if (!co_await Providers::CategoriesProvider::addArchiveToCategory(link, id)) {
            ++failedAdds;
            failed = true;
        }
        if (tracksProgress) {
            // Bookmarks count pages from 0, the server from 1.
            const int serverProgress = page + 1;
            // A bookmark on page 0 is sent as 1, one on page 9 as 10.
            progress.insert(id, serverProgress);
            if (!co_await Providers::ArchivesProvider::updateProgress(id, serverProgress))
                failed = true;
        }
        if (failed)
            ++failedBookmarks;
    }
    // Only the records the index holds change; a bookmark fetched elsewhere keeps its own.
    archives->setProgress(progress);

    // With a bookmark missing from the category, synchronising would take it out of the local bookmarks at the
    // next reload: the user's local list stays the one that counts.
    if (failedAdds == 0)
        profile->setSynchronizeBookmarks(true);
    // Requested in either case; after a failed add the synchronisation flag keeps its earlier
    // value and is not switched off.
    settings->requestProfileSave();

    // Refused progress requests alone also lead here, although synchronisation has then been
    // turned on.
    if (failedBookmarks > 0) {
        notify(migrationFailedText(platform, failedBookmarks, static_cast<int>(bookmarks.size())),
               Messages::NotificationSeverity::Warning);
        co_return;
    }
    notify(localized(platform, migrationCompletedKey), Messages::NotificationSeverity::Informational);
}

void BookmarksTabViewModel::removeArchive(const QString &id)
{
    // Only the id is filled in, so the list has to find its entry by that alone.
    Archive archive;
    archive.arcid = id;
    const bool wasEmpty = empty();
    // The removal stands first in the condition so that it also happens during a reload. The
    // signal is then left to the reload's own end, and otherwise sent only on the step from one
    // archive to none.
    if (m_archiveList->remove(archive) && !m_reloading && !wasEmpty && empty())
        Q_EMIT emptyChanged();
}

void BookmarksTabViewModel::receive(const Messages::DeleteArchiveMessage &message)
{
    // The message is only borrowed for this call, so the id is copied into the lambda, which may
    // run later on the view model's thread.
    Extensions::ThreadExtensions::runOnThreadOf(this, [this, id = message.value().arcid] { removeArchive(id); });
}

void BookmarksTabViewModel::reloadCommand(bool)
{
    // The detached runner takes over the task and reports what it throws under this name, since no
    // caller awaits it.
    DetachedCommand::run(reload(), QStringLiteral("reloadBookmarks"));
}

void BookmarksTabViewModel::migrateCommand()
{
    DetachedCommand::run(migrate(), QStringLiteral("migrateBookmarks"));
}

} // namespace Tavrel::Shared::ViewModels
