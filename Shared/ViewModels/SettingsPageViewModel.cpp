/*
 * Backs the settings page: server profiles, the bookmark category, the thumbnail cache, local
 * server options, server status, maintenance jobs and app updates. Views call the commands at the
 * end, which start coroutines detached; these await a provider or service, then write a member and
 * emit its signal. After a wait a coroutine checks a guarded pointer to the page before touching
 * members, since the page may be gone. Overlapping work is settled by pass counters, where the
 * newest answer wins, by busy flags and a list of running commands, where a second start is
 * dropped, and by a lock for bookmark changes.
 */
#include "Shared/ViewModels/SettingsPageViewModel.h"

#include "Shared/ApiExtensions.h"
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/Extensions/ThreadExtensions.h"
#include "Shared/Messages/ShowNotification.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/Main/MinionStatus.h"
#include "Shared/Models/Main/ShinobuStatus.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Providers/CategoriesProvider.h"
#include "Shared/Providers/DatabaseProvider.h"
#include "Shared/Providers/SearchProvider.h"
#include "Shared/Providers/ServerProvider.h"
#include "Shared/Providers/ShinobuProvider.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/ControlFlags.h"
#include "Shared/Services/IBrannockService.h"
#include "Shared/Services/ICreateProfileDialog.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabsService.h"
#include "Shared/Services/UpdatesService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Shared/ViewModels/Base/TextFormat.h"

#include <QMetaEnum>
#include <QUrl>
#include <qcoro/qcorofuture.h>

#include <exception>
#include <utility>

namespace Tavrel::Shared::ViewModels {

using Models::Main::Category;
using Models::ServerProfile;

namespace {

// The key stored when the sort index is -1, which stands for no entry of the namespace list.
const QString defaultSort = QStringLiteral("title");

// These names are the entries of the running list. The same name must be used for the check and
// for the hold, or a second press would start the command again.
const QString restartWorkerName = QStringLiteral("restartWorker");
const QString stopWorkerName = QStringLiteral("stopWorker");
const QString rescanContentName = QStringLiteral("rescanContent");
const QString resetSearchName = QStringLiteral("resetSearch");
const QString clearAllNewName = QStringLiteral("clearAllNew");
const QString regenThumbnailsName = QStringLiteral("regenThumbnails");
const QString downloadDatabaseName = QStringLiteral("downloadDatabase");

// Whether a result record says the server did it. A refusal in a reply of 200 has no notification of the API
// layer's yet.
template<typename Reply>
bool serverDid(const std::optional<Reply> &reply)
{
    // No record at all counts as not done, and nothing is shown for it here.
    if (!reply)
        return false;
    // A refusal is titled with the operation the server named, or with the title for status 200
    // when it named none. The text is the server's error.
    if (!reply->success)
        ApiExtensions::showNotification(reply->operation.isEmpty() ? ApiExtensions::statusTitle(200, QStringLiteral("OK"))
                                                                   : reply->operation,
                                        reply->error);
    return reply->success;
}

// Turns the reply record of a rescan into a plain yes or no, which gives it the signature that
// maintain() takes as a function pointer.
QCoro::Task<bool> rescanned()
{
    co_return serverDid(co_await Providers::ShinobuProvider::rescan());
}

// What the server said of a failed job: its error, else its result when that is a text.
QString jobFailure(const Models::Main::MinionStatus &status)
{
    // The order matters: the error is looked at first, so a result text is used only when the
    // error is not a text or is empty. With an empty error and the result "disk full", the answer
    // is "disk full".
    for (const Json::AnyValue *said : {&status.error, &status.result}) {
        const QJsonValue value = said->toQJsonValue();
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
    }
    // Neither field held a text; the notification then goes out with its title alone.
    return QString();
}

// On a worker: the backup whole at `path` or not at all.
QString writeBackup(Models::DownloadPayload backup, QString path)
{
    // An empty string means the file was written; otherwise it is the error to show.
    // backUpDatabase() relies on that.
    return backup.saveTo(path);
}

} // namespace

// Fills in what can be known without asking the server. The settings and platform services are
// used unchecked here and must not be null, while the archive and update services may be.
SettingsPageViewModel::SettingsPageViewModel(std::shared_ptr<Services::SettingsService> settings,
                                             std::shared_ptr<Services::ImagesService> images,
                                             std::shared_ptr<Services::ArchivesService> archives,
                                             std::shared_ptr<Services::PlatformService> platform,
                                             std::shared_ptr<Services::UpdatesService> updates,
                                             std::shared_ptr<Services::ApiService> api,
                                             std::shared_ptr<Services::TabsService> tabs,
                                             std::shared_ptr<Services::IBrannockService> brannock, QObject *parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_images(std::move(images)),
      m_archives(std::move(archives)),
      m_platform(std::move(platform)),
      m_updates(std::move(updates)),
      m_api(std::move(api)),
      m_tabs(std::move(tabs)),
      m_brannock(std::move(brannock)),
      m_categoryList(new Items::CategoryListModel(this))
{
    // The library's namespaces as they are now; a later connection does not refill the list.
    if (m_archives)
        m_sortBy = m_archives->namespaces();
    // Must come after the namespaces are read, because the index is a position in that list. With
    // "artist" and "series" listed and "series" stored this is 1; a stored key that is not listed
    // gives -1.
    m_lastSortByIndex = sortByIndex();

    // Rows do not store whether they are selected; the list asks here. A change of the link
    // therefore has to announce the affected rows, which bookmarkRowsChanged() does.
    m_categoryList->setSelectedPredicate([this](const QString &id) { return m_bookmarkLink && m_bookmarkLink->id == id; });
    // One bookmark category or none: picking a row makes it the one; letting go of it is the clear command's.
    connect(m_categoryList, &Items::CategoryListModel::selectionRequested, this,
            [this](const QString &id, bool selected) {
                // A deselection is ignored, so the link stays as it is until another row is picked
                // or the clear command runs.
                if (selected)
                    setBookmarkLinkId(id);
            });

    // The worker's state is unknown until updateShinobuStatus() has had an answer.
    m_shinobuStatusText = text(workerStatusKey) + text(workerUnknownKey);
    readVersionRange();
}

SettingsPageViewModel::~SettingsPageViewModel() = default;

QString SettingsPageViewModel::text(const char *key) const
{
    return m_platform->getLocalizedString(QString::fromLatin1(key));
}

// Raises a flag for as long as the returned guard lives, so an early return or an exception in a
// coroutine lowers it as well. The caller must keep the guard in a named variable; a discarded one
// would lower the flag at once.
Extensions::ScopeGuard SettingsPageViewModel::holdBusy(bool SettingsPageViewModel::*flag,
                                                       void (SettingsPageViewModel::*changed)())
{
    const auto set = [this, flag, changed](bool value) {
        // The signal goes out only when the flag really moves, and not at all when no signal was
        // given, as for the flag of refresh().
        if (this->*flag == value)
            return;
        this->*flag = value;
        if (changed)
            Q_EMIT(this->*changed)();
    };
    set(true);
    return Extensions::ScopeGuard(this, [set] { set(false); });
}

// Default sort

int SettingsPageViewModel::sortByIndex() const
{
    // Looks the stored key up in the list each time; a key that is not in it, or an empty list,
    // gives -1.
    return static_cast<int>(m_sortBy.indexOf(m_settings->sortByDefault()));
}

void SettingsPageViewModel::setSortByIndex(int index)
{
    // Accepts -1 up to the last position. With three namespaces, -1 to 2 pass, while -2 and 3 are
    // ignored without a signal.
    if (index == m_lastSortByIndex || index < -1 || index >= m_sortBy.size())
        return;
    m_lastSortByIndex = index;
    m_settings->setSortByDefault(index == -1 ? defaultSort : m_sortBy.at(index));
    Q_EMIT sortByIndexChanged();
}

// Profiles

QString SettingsPageViewModel::completeAddress(const QString &address)
{
    if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://")))
        return address;
    return QStringLiteral("http://") + address;
}

// Turns the raw pointer a view hands over into a shared owner, so the profile stays alive while a
// dialog is open. The pointer is only compared, not dereferenced, and one that is not in the list
// gives null.
std::shared_ptr<ServerProfile> SettingsPageViewModel::listed(QObject *profile) const
{
    if (!profile)
        return nullptr;
    for (const std::shared_ptr<ServerProfile> &candidate : m_settings->profiles()) {
        if (candidate.get() == profile)
            return candidate;
    }
    return nullptr;
}

QCoro::Task<> SettingsPageViewModel::addProfile()
{
    // The dialog may stay open for long, and the page can be destroyed meanwhile. This pointer
    // turns null then, which is checked before a member is touched.
    QPointer<SettingsPageViewModel> self(this);
    auto dialog = m_platform->createDialog<Services::ICreateProfileDialog>(Models::Dialog::ServerProfile,
                                                                          {QVariant(false)});
    const Models::IDialogResult answer = co_await m_platform->showDialog(dialog);
    // Any answer but the primary button leaves the profiles unchanged.
    if (!self || answer != Models::IDialogResult::Primary)
        co_return;
    m_settings->addProfile(dialog->name(), completeAddress(dialog->address()), dialog->apiKey(),
                           dialog->integration());
}

// Shows the dialog filled with the profile's present values and stores what comes back under the
// same uid. The profile is held by value, so it outlives the wait for the dialog even if the list
// drops it. Null does nothing.
QCoro::Task<> SettingsPageViewModel::editProfile(std::shared_ptr<ServerProfile> profile)
{
    if (!profile)
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    // The argument is true for an existing profile; addProfile() passes false.
    auto dialog = m_platform->createDialog<Services::ICreateProfileDialog>(Models::Dialog::ServerProfile,
                                                                          {QVariant(true)});
    dialog->setName(profile->name());
    dialog->setAddress(profile->serverAddress());
    dialog->setApiKey(profile->serverApiKey());
    dialog->setIntegration(profile->integration());
    const Models::IDialogResult answer = co_await m_platform->showDialog(dialog);
    if (!self || answer != Models::IDialogResult::Primary)
        co_return;
    m_settings->modifyProfile(profile->uid(), dialog->name(), completeAddress(dialog->address()),
                              dialog->apiKey(), dialog->integration());
    // Profiles are compared by uid. Only an edit of the profile in use has to reach the API
    // service; an edit of another one leaves the connection alone.
    const std::shared_ptr<ServerProfile> current = m_settings->profile();
    if (current && current->uid() == profile->uid())
        m_api->refreshSettings(*profile, QStringLiteral("en"));
}

// Removes a profile after a confirmation. When it was the current one, or none is left, the tabs
// are closed and the app goes back to the first-run page.
QCoro::Task<> SettingsPageViewModel::removeProfile(std::shared_ptr<ServerProfile> profile)
{
    if (!profile)
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    // Asked before the question: the answer may take long and the current profile must not be guessed later.
    const std::shared_ptr<ServerProfile> current = m_settings->profile();
    const bool wasCurrent = current && current->uid() == profile->uid();

    const QString content = TextFormat::format(text(removeContentKey), {profile->name()});
    const Models::IDialogResult answer = co_await m_platform->openGenericDialog(
        text(removeTitleKey), text(removePrimaryKey), QString(), text(removeCloseKey), QVariant(content));
    if (!self || answer != Models::IDialogResult::Primary)
        co_return;
    m_settings->removeProfile(profile->uid());
    // The value taken before the dialog is used here, since by now the profile has been removed
    // from the settings. The second condition covers removing the last profile while no profile
    // was current.
    if (wasCurrent || m_settings->profiles().isEmpty()) {
        m_tabs->closeAllTabs();
        m_platform->goToPage(Models::Pages::FirstRun, Models::PagesTransition::DrillIn, QVariant());
    }
}

// Makes the profile current and marks the first start as done before navigating, so the loading
// page already finds both in the settings.
void SettingsPageViewModel::continueProfile(std::shared_ptr<ServerProfile> profile)
{
    if (!profile)
        return;
    m_settings->setProfile(std::move(profile));
    m_settings->setFirstStartup(false);
    m_platform->goToPage(Models::Pages::Loading, Models::PagesTransition::DrillIn, QVariant());
}

// Moves the profiles file and reports only a failure. An empty path, such as no folder chosen,
// does nothing.
QCoro::Task<> SettingsPageViewModel::changeProfilesLocation(QString path)
{
    if (path.isEmpty())
        co_return;
    // A copy of the pointer held by the coroutine keeps the service alive until the move has
    // ended, even if the page goes. No member is used after the wait, so the page itself needs no
    // check.
    const std::shared_ptr<Services::SettingsService> settings = m_settings;
    const QString error = co_await settings->moveProfilesTo(std::move(path));
    if (!error.isEmpty())
        Messages::ShowNotification::send(QString::fromLatin1(profilesNotMovedTitle), error, 0,
                                         Messages::NotificationSeverity::Error);
}

void SettingsPageViewModel::resetProfilesLocation()
{
    m_settings->resetProfilesLocation();
}

// Bookmark category

bool SettingsPageViewModel::serverKeepsBookmarkLink() const
{
    // False as well while there is no API service or its flags are not there yet, so the bookmark
    // requests are held back until the server is known to support them.
    return m_api && m_api->controlFlags() && m_api->controlFlags()->v0940();
}

// Announces the row that lost the mark and the row that gained it. When both ids are equal the row
// is announced once, and an empty id means there is no row on that side.
void SettingsPageViewModel::bookmarkRowsChanged(const QString &before, const QString &after)
{
    if (!before.isEmpty())
        m_categoryList->selectionChanged(before);
    if (!after.isEmpty() && after != before)
        m_categoryList->selectionChanged(after);
}

// Refills the list from the server and marks the category the archive service holds as the link.
// The list is emptied first and stays empty when the server keeps no link or the request fails.
QCoro::Task<> SettingsPageViewModel::refreshCategories()
{
    QPointer<SettingsPageViewModel> self(this);
    // With two refreshes under way the first holds pass 1 and the counter stands at 2, so the
    // first one's answer is dropped whichever arrives earlier.
    const quint64 pass = ++m_categoriesPass;
    m_categoryList->clear();
    if (!serverKeepsBookmarkLink())
        co_return;
    const std::optional<QList<Category>> fetched = co_await Providers::CategoriesProvider::getCategories();
    // A newer refresh owns the list now: filling it here as well would show every category twice.
    if (!self || pass != m_categoriesPass || !fetched)
        co_return;
    // Read after the wait, so a link changed while the categories were loading is seen as it is
    // now.
    const QString link = m_archives->bookmarkLink();
    std::optional<Category> linked;
    for (const Category &category : *fetched) {
        // A category with a search of its own is left out; only those without one can be picked
        // for bookmarks.
        if (!category.search.isEmpty())
            continue;
        m_categoryList->append(category);
        if (category.id == link)
            linked = category;
    }
    // Sends nothing to the server: updateBookmarkLink() finds that the archive service already
    // holds this id and stops. Done after the loop, when the rows to be marked exist.
    if (linked)
        setBookmarkLink(linked);
}

// Changes the link the page shows and tells the two affected rows. The result says whether
// anything moved; the callers emit the signal and decide whether a request follows.
bool SettingsPageViewModel::showBookmarkLink(std::optional<Category> category)
{
    // Category equality is by id; a renamed copy of the same category is no change.
    if (m_bookmarkLink.has_value() == category.has_value() && (!category || *m_bookmarkLink == *category))
        return false;
    // Has to be read before the assignment, or the row losing the mark would not be announced.
    const QString before = bookmarkLinkId();
    m_bookmarkLink = std::move(category);
    bookmarkRowsChanged(before, bookmarkLinkId());
    return true;
}

// Puts the page back to the link the archive service holds, without a request. An id that is empty
// or not in the list shows no link.
void SettingsPageViewModel::showConfirmedBookmarkLink()
{
    const QString confirmed = m_archives->bookmarkLink();
    std::optional<Category> shown;
    for (const Category &category : m_categoryList->categories()) {
        if (category.id == confirmed)
            shown = category;
    }
    if (showBookmarkLink(std::move(shown)))
        Q_EMIT bookmarkLinkChanged();
}

// Shows the choice at once and sends it afterwards; if the server refuses, updateBookmarkLink()
// restores the confirmed link. An unchanged choice sends nothing, which also keeps a repeated
// write from a view from looping.
void SettingsPageViewModel::setBookmarkLink(std::optional<Category> category)
{
    if (!showBookmarkLink(category))
        return;
    DetachedCommand::run(updateBookmarkLink(std::move(category)), QStringLiteral("the bookmark category update"));
    Q_EMIT bookmarkLinkChanged();
}

// An empty id clears the link on the page only; the server's link is removed by
// clearBookmarkLink(). An id not in the list is ignored.
void SettingsPageViewModel::setBookmarkLinkId(const QString &id)
{
    if (id.isEmpty()) {
        setBookmarkLink(std::nullopt);
        return;
    }
    for (const Category &category : m_categoryList->categories()) {
        if (category.id == id) {
            setBookmarkLink(category);
            return;
        }
    }
}

// One change of the link at a time, in the order they were asked for, and only the newest of those waiting is
// sent: the link ends as the server's answer to the last, and the page shows that answer.
QCoro::Task<std::optional<SettingsPageViewModel::LinkTurn>> SettingsPageViewModel::takeLinkTurn()
{
    QPointer<SettingsPageViewModel> self(this);
    // The number is drawn before the wait for the lock, so it records the order of asking. The
    // turn holds the lock too, which therefore outlives the page while a request is waiting on it.
    LinkTurn turn{m_linkLock, {}, ++m_linkRequest};
    turn.permit = co_await turn.lock->lock();
    // With request 1 being sent and 2 and 3 waiting, 2 gets the lock, finds the counter at 3 and
    // gives up; letting go of its turn lets 3 through.
    if (!self || turn.request != m_linkRequest)
        co_return std::nullopt;
    co_return std::move(turn);
}

// Sends the chosen category to the server and records it in the archive service once confirmed.
// The turn is kept to the end of the coroutine, so the next change starts only after this answer.
QCoro::Task<> SettingsPageViewModel::updateBookmarkLink(std::optional<Category> category)
{
    QPointer<SettingsPageViewModel> self(this);
    const std::optional<LinkTurn> turn = co_await takeLinkTurn();
    if (!self || !turn)
        co_return;
    // Checked after the turn is taken, because an earlier change may have moved the confirmed link
    // meanwhile. No category means there is nothing to send.
    if (!serverKeepsBookmarkLink() || !category || category->id == m_archives->bookmarkLink())
        co_return;
    // Held by the coroutine so that a confirmed link can still be recorded after the page is gone.
    const std::shared_ptr<Services::ArchivesService> archives = m_archives;
    const bool confirmed = serverDid(co_await Providers::CategoriesProvider::setBookmarkLink(category->id));
    // The server holds it now, whether the page is still there or not.
    if (confirmed)
        archives->setBookmarkLink(category->id);
    // The page is put back only if no newer choice was made; otherwise it already shows that
    // choice, and its own answer will settle it.
    if (self && turn->request == m_linkRequest && !confirmed)
        showConfirmedBookmarkLink();
}

// Removes the link on the server. Unlike a pick, nothing changes on the page before the answer.
QCoro::Task<> SettingsPageViewModel::clearBookmarkLink()
{
    if (!serverKeepsBookmarkLink())
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    // A category picked after the clear replaces the link anyway.
    const std::optional<LinkTurn> turn = co_await takeLinkTurn();
    if (!self || !turn)
        co_return;
    const std::shared_ptr<Services::ArchivesService> archives = m_archives;
    const bool confirmed = serverDid(co_await Providers::CategoriesProvider::deleteBookmarkLink());
    if (confirmed)
        archives->setBookmarkLink(QString());
    // Runs on success and on refusal alike: the archive service's link is empty after the first
    // and unchanged after the second, and the page shows whichever holds.
    if (self && turn->request == m_linkRequest)
        showConfirmedBookmarkLink();
}

// Thumbnail cache

QCoro::Task<> SettingsPageViewModel::measureThumbnailCache()
{
    QPointer<SettingsPageViewModel> self(this);
    const qint64 size = co_await m_images->getThumbnailCacheSize();
    if (!self || size == m_thumbnailCacheSize)
        co_return;
    m_thumbnailCacheSize = size;
    Q_EMIT thumbnailCacheSizeChanged();
}

// Measures the cache unless a measurement or a deletion is already running; both share one busy
// flag.
QCoro::Task<> SettingsPageViewModel::updateThumbnailCacheSize()
{
    if (m_progressCache)
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    // An unreadable folder must not leave the page busy for good.
    const auto busy = holdBusy(&SettingsPageViewModel::m_progressCache, &SettingsPageViewModel::progressCacheChanged);
    try {
        co_await measureThumbnailCache();
    } catch (const std::exception &error) {
        if (self)
            showThumbnailCacheFailure(error);
    }
}

// Deletes the cache, then measures it again under the same busy flag.
QCoro::Task<> SettingsPageViewModel::clearThumbnailCache()
{
    if (m_progressCache)
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    const auto busy = holdBusy(&SettingsPageViewModel::m_progressCache, &SettingsPageViewModel::progressCacheChanged);
    // Measured even when the deletion stopped half-way, so the size shown is what is left.
    try {
        co_await m_images->deleteThumbnailCache();
    } catch (const std::exception &error) {
        if (self)
            showThumbnailCacheFailure(error);
    }
    if (!self)
        co_return;
    // A separate try, since C++ does not allow a wait inside a catch block, and a failure here
    // gets a notification of its own.
    try {
        co_await measureThumbnailCache();
    } catch (const std::exception &error) {
        if (self)
            showThumbnailCacheFailure(error);
    }
}

void SettingsPageViewModel::showThumbnailCacheFailure(const std::exception &error)
{
    Messages::ShowNotification::send(QStringLiteral("Thumbnail cache"), QString::fromUtf8(error.what()), 0,
                                     Messages::NotificationSeverity::Warning);
}

// Local server options

void SettingsPageViewModel::offerSetting(QVariant value, const char *key)
{
    const std::shared_ptr<ServerProfile> current = m_settings->profile();
    if (!current || !current->integration())
        return;
    DetachedCommand::run(saveSetting(std::move(value), QString::fromLatin1(key)),
                         QStringLiteral("saving a local server option"));
}

QCoro::Task<> SettingsPageViewModel::saveSetting(QVariant value, QString key)
{
    bool known = false;
    // The key must spell an enumerator of SettingType exactly, as "NetworkPort" does. A misspelt
    // key is dropped here without a message, so a new option needs both names to agree.
    const int number = QMetaEnum::fromType<Models::SettingType>().keyToValue(key.toLatin1().constData(), &known);
    if (!known || number == static_cast<int>(Models::SettingType::None) || !m_brannock)
        co_return;
    const std::shared_ptr<Services::IBrannockService> brannock = m_brannock;
    co_await brannock->saveSetting(static_cast<Models::SettingType>(number), std::move(value));
}

void SettingsPageViewModel::setContentFolder(const QString &folder)
{
    // A null text means no value was found and is ignored, while an empty but non-null one goes
    // on. Loading an absent setting yields a null text, so it does not wipe the folder shown.
    if (folder.isNull())
        return;
    offerChanged(&SettingsPageViewModel::m_contentFolder, folder, &SettingsPageViewModel::contentFolderChanged,
                 "ContentFolder");
}

void SettingsPageViewModel::setThumbnailFolder(const QString &folder)
{
    if (folder.isNull())
        return;
    offerChanged(&SettingsPageViewModel::m_thumbnailFolder, folder, &SettingsPageViewModel::thumbnailFolderChanged,
                 "ThumbnailFolder");
}

void SettingsPageViewModel::setStartServerAutomatically(bool value)
{
    offerChanged(&SettingsPageViewModel::m_startServerAutomatically, value,
                 &SettingsPageViewModel::startServerAutomaticallyChanged, "StartServerAutomatically");
}

void SettingsPageViewModel::setStartWithWindows(bool value)
{
    offerChanged(&SettingsPageViewModel::m_startWithWindows, value, &SettingsPageViewModel::startWithWindowsChanged,
                 "StartWithWindows");
}

void SettingsPageViewModel::setForceDebugMode(bool value)
{
    offerChanged(&SettingsPageViewModel::m_forceDebugMode, value, &SettingsPageViewModel::forceDebugModeChanged,
                 "ForceDebugMode");
}

void SettingsPageViewModel::setUseWSL2(bool value)
{
    offerChanged(&SettingsPageViewModel::m_useWSL2, value, &SettingsPageViewModel::useWSL2Changed, "UseWSL2");
}

void SettingsPageViewModel::setNetworkPort(int port)
{
    // An equal port returns early, so it is neither signalled nor offered to the companion again.
    if (port == m_networkPort)
        return;
    m_networkPort = port;
    Q_EMIT networkPortChanged();
    // The companion keeps the port as text.
    offerSetting(QString::number(port), "NetworkPort");
}

// The connected server

namespace {

QVariant serverInfoMap(const std::optional<Models::Main::ServerInfo> &info)
{
    // No report becomes an invalid value, which a view can tell apart from a report with empty
    // fields.
    if (!info)
        return QVariant();
    return QVariantMap{
        {QStringLiteral("name"), info->name},
        {QStringLiteral("motd"), info->motd},
        {QStringLiteral("version"), info->version ? info->version->toString() : QString()},
        {QStringLiteral("version_name"), info->version_name},
        {QStringLiteral("version_desc"), info->version_desc},
        {QStringLiteral("has_password"), info->has_password},
        {QStringLiteral("debug_mode"), info->debug_mode},
        {QStringLiteral("nofun_mode"), info->nofun_mode},
        {QStringLiteral("server_resizes_images"), info->server_resizes_images},
        {QStringLiteral("server_tracks_progress"), info->server_tracks_progress},
        {QStringLiteral("archives_per_page"), info->archives_per_page},
        {QStringLiteral("total_pages_read"), info->total_pages_read},
        {QStringLiteral("cache_last_cleared"), info->cache_last_cleared},
        {QStringLiteral("_unauthorized"), info->_unauthorized},
    };
}

} // namespace

// Shared by the text properties: the member and its signal are passed as pointers, and the signal
// goes out only after the new value is stored.
void SettingsPageViewModel::setText(QString SettingsPageViewModel::*member, const QString &value,
                                    void (SettingsPageViewModel::*changed)())
{
    // Null and empty both mean "nothing" to the views.
    if (this->*member == value)
        return;
    this->*member = value;
    Q_EMIT(this->*changed)();
}

void SettingsPageViewModel::setServerInfo(std::optional<Models::Main::ServerInfo> info)
{
    // The typed report is replaced every time, while the signal depends on the map made from it. A
    // field missing from that map would change without the views being told.
    m_serverInfo = std::move(info);
    QVariant value = serverInfoMap(m_serverInfo);
    // The periodic refresh brings the same report most of the time; the views redraw only for a new one.
    if (value == m_serverInfoValue)
        return;
    m_serverInfoValue = std::move(value);
    Q_EMIT serverInfoChanged();
}

void SettingsPageViewModel::setBrannockStatus(int status)
{
    if (status == m_brannockStatus)
        return;
    m_brannockStatus = status;
    Q_EMIT brannockStatusChanged();
}

// Reads the server's report and, for a profile with integration, the local options from the
// companion, one after another. The page is checked after each wait because the setters write to
// it.
QCoro::Task<> SettingsPageViewModel::updateServerInfo()
{
    QPointer<SettingsPageViewModel> self(this);
    const quint64 pass = ++m_serverInfoPass;
    std::optional<Models::Main::ServerInfo> info = co_await Providers::ServerProvider::getServerInfo();
    // An older request whose answer comes late is dropped, so it cannot replace a newer report.
    if (!self || pass != m_serverInfoPass)
        co_return;
    // A failed request clears the report, because an empty result is stored like any other.
    setServerInfo(std::move(info));

    const std::shared_ptr<ServerProfile> current = m_settings->profile();
    if (!current || !current->integration() || !m_brannock)
        co_return;
    const std::shared_ptr<Services::IBrannockService> brannock = m_brannock;
    using Models::SettingType;
    const QVariant content = co_await brannock->loadSetting(SettingType::ContentFolder);
    if (!self)
        co_return;
    setContentFolder(content.toString());
    const QVariant thumbnails = co_await brannock->loadSetting(SettingType::ThumbnailFolder);
    if (!self)
        co_return;
    setThumbnailFolder(thumbnails.toString());
    setStartServerAutomatically(false);
    setStartWithWindows(false);
    const QVariant port = co_await brannock->loadSetting(SettingType::NetworkPort);
    if (!self)
        co_return;
    // Kept as text by the companion; nothing or no number reads as port 0.
    setNetworkPort(port.isValid() ? port.toString().toInt() : 0);
    setForceDebugMode(false);
    setUseWSL2(false);
    setBrannockStatus(0);
}

// Shows whether the worker runs, and its process id. Both texts start out as unknown and empty, so
// a failed request or a profile without an API key ends with those.
QCoro::Task<> SettingsPageViewModel::updateShinobuStatus()
{
    QPointer<SettingsPageViewModel> self(this);
    // Counted even when no request follows, so that after a change to a profile without a key the
    // late answer for the old one is dropped.
    const quint64 pass = ++m_shinobuPass;
    QString state = text(workerUnknownKey);
    QString pid;
    const std::shared_ptr<ServerProfile> current = m_settings->profile();
    if (current && current->hasApiKey()) {
        const std::optional<Models::Main::ShinobuStatus> status = co_await Providers::ShinobuProvider::getShinobuStatus();
        if (!self || pass != m_shinobuPass)
            co_return;
        // Process id 0 is the server not knowing its worker, whatever it says of its life.
        if (status && status->pid != 0) {
            state = text(status->is_alive ? workerRunningKey : workerStoppedKey);
            // Process id 1234 alive gives the running text and "PID: 1234"; id 0 leaves the
            // unknown text and no id.
            pid = QStringLiteral("PID: ") + QString::number(status->pid);
        }
    }
    setText(&SettingsPageViewModel::m_shinobuStatusText, text(workerStatusKey) + state,
            &SettingsPageViewModel::shinobuStatusTextChanged);
    setText(&SettingsPageViewModel::m_shinobuPid, pid, &SettingsPageViewModel::shinobuPidChanged);
}

// Asks once how the thumbnail job stands. refresh() calls this on each round, so a job in another
// state than finished or failed is simply asked about again next time.
QCoro::Task<> SettingsPageViewModel::checkThumbnailJob()
{
    if (!m_thumbnailJob)
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    // Tells jobs apart: if job 1 settled and job 2 was started during the wait, a job is present
    // again but the counter has gone from 1 to 2, and this answer is not for it.
    const quint64 watch = m_thumbnailWatch;
    const std::optional<Models::Main::MinionStatus> status =
        co_await Providers::ServerProvider::getMinionStatus(m_thumbnailJob->job);
    // A check that overlapped this one may have settled the job already: it is told about once.
    if (!self || !m_thumbnailJob || watch != m_thumbnailWatch)
        co_return;
    // Without a status the watch ends quietly, which also lets regenThumbnails() start a new job.
    if (!status) {
        m_thumbnailJob.reset();
        co_return;
    }
    if (status->state == QLatin1String("finished")) {
        m_thumbnailJob.reset();
        Messages::ShowNotification::send(QString::fromLatin1(thumbnailsDoneTitle), QString(), 5000,
                                         Messages::NotificationSeverity::Informational);
    } else if (status->state == QLatin1String("failed")) {
        m_thumbnailJob.reset();
        Messages::ShowNotification::send(QString::fromLatin1(thumbnailsFailedTitle), jobFailure(*status), 0,
                                         Messages::NotificationSeverity::Error);
    }
}

// One round of the periodic update: worker, server, thumbnail job and version range, in turn. A
// round asked for while one runs is dropped, not queued.
QCoro::Task<> SettingsPageViewModel::refresh()
{
    if (m_refreshing)
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    // A slow server must not pile the timer's refreshes up behind one another.
    const auto running = holdBusy(&SettingsPageViewModel::m_refreshing);
    co_await updateShinobuStatus();
    if (!self)
        co_return;
    co_await updateServerInfo();
    if (!self)
        co_return;
    co_await checkThumbnailJob();
    if (self)
        readVersionRange();
}

// The first load of the page, which also looks for updates. It does not take the flag of
// refresh(), so the two may overlap; the pass counters in the status methods settle whose answer
// counts.
QCoro::Task<> SettingsPageViewModel::load()
{
    QPointer<SettingsPageViewModel> self(this);
    co_await checkForPackages();
    if (!self)
        co_return;
    co_await updateShinobuStatus();
    if (!self)
        co_return;
    co_await updateServerInfo();
    if (!self)
        co_return;
    co_await checkForUpdates();
}

QCoro::Task<> SettingsPageViewModel::checkForPackages()
{
    co_return;
}

// Maintenance

Extensions::ScopeGuard SettingsPageViewModel::holdRunning(const QString &command)
{
    m_running.append(command);
    Q_EMIT runningCommandsChanged();
    return Extensions::ScopeGuard(this, [this, command] {
        m_running.removeOne(command);
        Q_EMIT runningCommandsChanged();
    });
}

// The common path of the simple maintenance commands: one run per name at a time, and a
// notification on success. On failure nothing is shown here. The arguments are taken by value
// because the coroutine outlives the call that started it.
QCoro::Task<> SettingsPageViewModel::maintain(QString command, QCoro::Task<bool> (*call)(), QString doneTitle)
{
    if (m_running.contains(command))
        co_return;
    // There is no wait between the check and this line, so a second press on the same thread
    // cannot slip in between.
    const auto running = holdRunning(command);
    if (co_await call())
        Messages::ShowNotification::send(std::move(doneTitle), QString(), successDuration,
                                         Messages::NotificationSeverity::Success);
}

QCoro::Task<> SettingsPageViewModel::restartWorker()
{
    return maintain(restartWorkerName, &Providers::ShinobuProvider::restartWorker,
                    QString::fromLatin1(workerRestartedTitle));
}

QCoro::Task<> SettingsPageViewModel::stopWorker()
{
    return maintain(stopWorkerName, &Providers::ShinobuProvider::stopWorker, QString::fromLatin1(workerStoppedTitle));
}

QCoro::Task<> SettingsPageViewModel::rescanContent()
{
    return maintain(rescanContentName, &rescanned, QString::fromLatin1(rescanStartedTitle));
}

QCoro::Task<> SettingsPageViewModel::clearAllNew()
{
    return maintain(clearAllNewName, &Providers::DatabaseProvider::clearAllNew, QString::fromUtf8(newClearedTitle));
}

QCoro::Task<> SettingsPageViewModel::resetSearch()
{
    return maintain(resetSearchName, &Providers::SearchProvider::discardCache,
                    QString::fromLatin1(searchCacheResetTitle));
}

// Starts a thumbnail job on the server. The running name covers the time until the server has
// answered, and the stored job covers the time after that, until checkThumbnailJob() settles it.
QCoro::Task<> SettingsPageViewModel::regenThumbnails(bool force)
{
    // While the first request is on its way there is no job to watch yet; a second press must not start another.
    if (m_thumbnailJob || m_running.contains(regenThumbnailsName))
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    const auto sending = holdRunning(regenThumbnailsName);
    std::optional<Models::Main::MinionJob> job = co_await Providers::ArchivesProvider::regenerateThumbnails(force);
    if (!self || !job)
        co_return;
    m_thumbnailJob = std::move(job);
    // Marks the new job for checkThumbnailJob(), so that a check still waiting for the previous
    // one does not settle this one.
    ++m_thumbnailWatch;
}

QCoro::Task<std::optional<Models::DownloadPayload>> SettingsPageViewModel::downloadDatabase()
{
    co_return co_await Providers::DatabaseProvider::backupJSON();
}

// Fetches the backup, asks where to put it, and writes it on a worker thread. The command counts
// as running through all three steps, so a second backup cannot start while the dialog is open.
QCoro::Task<> SettingsPageViewModel::backUpDatabase()
{
    if (m_running.contains(downloadDatabaseName))
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    const auto running = holdRunning(downloadDatabaseName);
    std::optional<Models::DownloadPayload> backup = co_await downloadDatabase();
    // Without a way to ask for a location the fetched backup is dropped.
    if (!self || !backup || !m_saveLocation)
        co_return;
    // The page may go while the dialog is open; the choice is still the user's to have written.
    const SaveLocation saveLocation = m_saveLocation;
    const QString path = co_await saveLocation(backup->name, backup->type);
    // An empty path means no place was chosen; nothing is written and nothing is said.
    if (path.isEmpty())
        co_return;
    // The payload is moved away here, so its name and type had to be read for the dialog before.
    // From the copied save function on, no member of the page is used, and the writing can finish
    // without it.
    QFuture<QString> writing = Extensions::PoolTask::run(&writeBackup, std::move(*backup), path);
    const QString error = co_await writing;
    if (error.isEmpty())
        Messages::ShowNotification::send(QString::fromLatin1(backupSavedTitle), path, successDuration,
                                         Messages::NotificationSeverity::Success);
    else
        Messages::ShowNotification::send(QString::fromLatin1(backupNotSavedTitle), error, 0,
                                         Messages::NotificationSeverity::Error);
}

// Updates

QString SettingsPageViewModel::version() const
{
    return m_platform->version().toString();
}

// Copies the range from the update service and signals when either end moved. Called again after
// each refresh and update check; without the service both ends are empty.
void SettingsPageViewModel::readVersionRange()
{
    // The range is the update service's, which may take the web service's answer after this page was made.
    const QString min = m_updates ? m_updates->minVersion().toString() : QString();
    const QString max = m_updates ? m_updates->maxVersion().toString() : QString();
    if (min == m_minVersion && max == m_maxVersion)
        return;
    m_minVersion = min;
    m_maxVersion = max;
    Q_EMIT versionRangeChanged();
}

QVariantMap SettingsPageViewModel::changelogValue() const
{
    return {{QStringLiteral("name"), m_changelog.name}, {QStringLiteral("content"), m_changelog.content}};
}

void SettingsPageViewModel::setChangelog(Models::UpdateChangelog changelog)
{
    if (changelog == m_changelog)
        return;
    m_changelog = std::move(changelog);
    Q_EMIT changelogChanged();
}

void SettingsPageViewModel::setShowChangelog(bool show)
{
    if (show == m_showChangelog)
        return;
    m_showChangelog = show;
    Q_EMIT showChangelogChanged();
}

void SettingsPageViewModel::setUpdateProgress(double progress)
{
    if (progress == m_updateProgress)
        return;
    m_updateProgress = progress;
    Q_EMIT updateProgressChanged();
}

void SettingsPageViewModel::clearUpdateFailure()
{
    setText(&SettingsPageViewModel::m_updateMessage, QString(), &SettingsPageViewModel::updateMessageChanged);
    setText(&SettingsPageViewModel::m_updateError, QString(), &SettingsPageViewModel::updateErrorChanged);
}

// Shows the message as given and the code as a 32-bit hexadecimal number in the localized text.
// Both must be cleared by clearUpdateFailure() before the next attempt, or an old failure would
// stay on the page.
void SettingsPageViewModel::showUpdateFailure(const Models::UpdateResult &result)
{
    setText(&SettingsPageViewModel::m_updateMessage, result.errorMessage, &SettingsPageViewModel::updateMessageChanged);
    const QString code = TextFormat::format(text(updateErrorCodeKey), {TextFormat::hex32(result.errorCode)});
    setText(&SettingsPageViewModel::m_updateError, code, &SettingsPageViewModel::updateErrorChanged);
}

// Looks for an update and shows its notes. The three outcomes are an update found, nothing found,
// which changes no text, and a failure with a code or message.
QCoro::Task<> SettingsPageViewModel::checkForUpdates()
{
    if (!m_updates)
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    const std::shared_ptr<Services::UpdatesService> updates = m_updates;
    clearUpdateFailure();
    Models::CheckForUpdatesResult check = co_await updates->checkForUpdates();
    if (!self)
        co_return;
    // Kept for installUpdate(), which passes it on to the service. It is stored before the result
    // is looked at, so a check that finds nothing replaces an earlier hit.
    m_lastCheck = check;
    readVersionRange();
    if (!check.result) {
        // Finding nothing is no failure: "Error code 0x0" would only alarm.
        if (check.errorCode != 0 || !check.errorMessage.isEmpty())
            showUpdateFailure(check);
        co_return;
    }
    // Notes that cannot be had are no failure of the update: the version found, and a plain word about them.
    Models::UpdateChangelog notes;
    // With a known target version its notes are fetched, and its number serves as the title if
    // they have none. Without one there is nothing to ask for, and a general title is used.
    if (check.target) {
        notes = co_await updates->getChangelog(*check.target);
        if (!self)
            co_return;
        if (notes.name.isEmpty())
            notes.name = TextFormat::format(text(foundVersionKey), {check.target->toString()});
    } else {
        notes.name = text(foundUpdateKey);
    }
    if (notes.content.isEmpty())
        notes.content = text(notesUnavailableKey);
    // The notes are set before they are made visible, so the view does not open on the previous
    // ones.
    setChangelog(std::move(notes));
    setShowChangelog(true);
}

// Downloads and installs the update found by the last check. A second call while one runs is
// dropped, and a failure replaces the texts cleared at the start.
QCoro::Task<> SettingsPageViewModel::installUpdate()
{
    if (!m_updates || m_installUpdateRunning)
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    const std::shared_ptr<Services::UpdatesService> updates = m_updates;
    const auto running = holdBusy(&SettingsPageViewModel::m_installUpdateRunning,
                            &SettingsPageViewModel::installUpdateRunningChanged);
    clearUpdateFailure();
    // The installer may report from any thread; the bar only changes on ours.
    Services::UpdatesService::ProgressSink progress = [self](double fraction) {
        if (QObject *target = self.data())
            Extensions::ThreadExtensions::runOnThreadOf(target, [self, fraction] {
                if (self)
                    self->setUpdateProgress(fraction);
            });
    };
    // Success ends without a word here; only a failed result goes on to be shown.
    const Models::UpdateResult installed = co_await updates->downloadAndInstall(std::move(progress), m_lastCheck);
    if (!self || installed.result)
        co_return;
    showUpdateFailure(installed);
}

// Links

QCoro::Task<bool> SettingsPageViewModel::openLink(QString text)
{
    const QUrl address(text, QUrl::StrictMode);
    if (!address.isValid() || address.isRelative() || address.host().isEmpty())
        co_return false;
    co_return co_await m_platform->openInBrowser(address);
}

// Commands

void SettingsPageViewModel::addProfileCommand()
{
    DetachedCommand::run(addProfile(), QStringLiteral("adding a profile"));
}

void SettingsPageViewModel::editProfileCommand(QObject *profile)
{
    // A pointer that is no longer in the profile list becomes null, and the coroutine then ends at
    // once. The remove and continue commands rely on the same lookup.
    DetachedCommand::run(editProfile(listed(profile)), QStringLiteral("editing a profile"));
}

void SettingsPageViewModel::removeProfileCommand(QObject *profile)
{
    DetachedCommand::run(removeProfile(listed(profile)), QStringLiteral("removing a profile"));
}

void SettingsPageViewModel::continueProfileCommand(QObject *profile)
{
    continueProfile(listed(profile));
}

void SettingsPageViewModel::changeProfilesLocationCommand(const QString &path)
{
    DetachedCommand::run(changeProfilesLocation(path), QStringLiteral("moving the profiles file"));
}

void SettingsPageViewModel::resetProfilesLocationCommand()
{
    resetProfilesLocation();
}

void SettingsPageViewModel::refreshCategoriesCommand()
{
    DetachedCommand::run(refreshCategories(), QStringLiteral("loading the categories"));
}

void SettingsPageViewModel::clearBookmarkLinkCommand()
{
    DetachedCommand::run(clearBookmarkLink(), QStringLiteral("clearing the bookmark category"));
}

void SettingsPageViewModel::updateThumbnailCacheSizeCommand()
{
    DetachedCommand::run(updateThumbnailCacheSize(), QStringLiteral("measuring the thumbnail cache"));
}

void SettingsPageViewModel::clearThumbnailCacheCommand()
{
    DetachedCommand::run(clearThumbnailCache(), QStringLiteral("clearing the thumbnail cache"));
}

void SettingsPageViewModel::openLinkCommand(const QString &text)
{
    // Drops the yes or no of openLink(), since the detached run is given a task without a result.
    // The page and the address are parameters, not captures: parameters are kept by the coroutine,
    // while captures would be gone with the lambda when this command returns.
    auto launch = [](SettingsPageViewModel *self, QString address) -> QCoro::Task<> {
        co_await self->openLink(std::move(address));
    };
    DetachedCommand::run(launch(this, text), QStringLiteral("opening a link"));
}

void SettingsPageViewModel::refreshCommand()
{
    DetachedCommand::run(refresh(), QStringLiteral("refreshing the server page"));
}

void SettingsPageViewModel::loadCommand()
{
    DetachedCommand::run(load(), QStringLiteral("loading the server page"));
}

void SettingsPageViewModel::restartWorkerCommand()
{
    DetachedCommand::run(restartWorker(), QStringLiteral("restarting the worker"));
}

void SettingsPageViewModel::stopWorkerCommand()
{
    DetachedCommand::run(stopWorker(), QStringLiteral("stopping the worker"));
}

void SettingsPageViewModel::rescanContentCommand()
{
    DetachedCommand::run(rescanContent(), QStringLiteral("rescanning the content folder"));
}

void SettingsPageViewModel::clearAllNewCommand()
{
    DetachedCommand::run(clearAllNew(), QStringLiteral("clearing the new marks"));
}

void SettingsPageViewModel::resetSearchCommand()
{
    DetachedCommand::run(resetSearch(), QStringLiteral("discarding the search cache"));
}

void SettingsPageViewModel::regenThumbnailsCommand(bool force)
{
    DetachedCommand::run(regenThumbnails(force), QStringLiteral("regenerating the thumbnails"));
}

void SettingsPageViewModel::downloadDatabaseCommand()
{
    DetachedCommand::run(backUpDatabase(), QStringLiteral("backing up the database"));
}

void SettingsPageViewModel::checkForUpdatesCommand()
{
    DetachedCommand::run(checkForUpdates(), QStringLiteral("checking for updates"));
}

void SettingsPageViewModel::installUpdateCommand()
{
    DetachedCommand::run(installUpdate(), QStringLiteral("installing the update"));
}

} // namespace Tavrel::Shared::ViewModels
