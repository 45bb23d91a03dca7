/*
 * Serves the bookmarks view on top of a shared view model, which owns the list and does the
 * rebuilding and migrating. Export and import are coroutines that the command methods start
 * detached; each asks for a file, hands the file work to a pool task and reports failure as a
 * notification. The migration properties are computed on request from the control flags and the
 * current profile, and the connections made in the constructor announce when they may have
 * changed. A rebuild asked for during another is remembered in a flag and started when the running
 * one announces its end.
 */
#include "Ui/Views/Tabs/Content/Bookmarks.h"

#include "Shared/Extensions/PoolTask.h"
#include "Shared/Messages/ShowNotification.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/ControlFlags.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Shared/ViewModels/BookmarksTabViewModel.h"
#include "Ui/Resources/ResourceLoader.h"
#include "Ui/Services/BookmarksFile.h"
#include "Ui/Services/FileDialogService.h"

#include <QFuture>
#include <QJSEngine>
#include <QPointer>
#include <qcoro/qcorofuture.h>

namespace Tavrel::Ui::Views::Tabs::Content {

using namespace Shared::Services;
using Shared::Extensions::PoolTask;
using Shared::Messages::NotificationSeverity;
using Shared::Messages::ShowNotification;
using Shared::Models::BookmarkedArchive;
using Shared::ViewModels::BookmarksTabViewModel;
using Shared::ViewModels::DetachedCommand;
using Ui::Services::BookmarksFile;
using Ui::Services::FileDialogService;

namespace {

// The keys passed in are relative: "Bookmarks/ExportError" is looked up as
// "Tabs/Bookmarks/ExportError".
QString tabsText(const QString &key)
{
    return Resources::ResourceLoader::lookUp(QStringLiteral("Tabs/") + key);
}

// Copies of the profile's records: the writer works on another thread while the reader may move a page here.
QList<std::shared_ptr<BookmarkedArchive>> snapshot(const QList<std::shared_ptr<BookmarkedArchive>> &bookmarks)
{
    // Each record is copied by value into a new shared pointer, so the result shares no record
    // with the profile. Copying the list alone would copy only the pointers, and both threads
    // would still touch the same records.
    QList<std::shared_ptr<BookmarkedArchive>> copies;
    copies.reserve(bookmarks.size());
    for (const auto &bookmark : bookmarks) {
        // Null entries are left out, so the result can be shorter than the input and the writer
        // meets no null pointer.
        if (bookmark)
            copies.append(std::make_shared<BookmarkedArchive>(*bookmark));
    }
    return copies;
}

} // namespace

Bookmarks::Bookmarks(QObject *parent)
    : QObject(parent),
      m_data(Service::resolve<BookmarksTabViewModel>()),
      m_settings(Service::resolve<SettingsService>()),
      m_api(Service::resolve<ApiService>()),
      m_tabs(Service::resolve<TabsService>()),
      m_platform(Service::resolve<PlatformService>()),
      m_archives(Service::resolve<ArchivesService>())
{
    // Without this, the QML engine could take ownership of an object returned to it without a
    // parent and delete it from its garbage collector.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // Connected before the replay below: direct connections run in the order they were made, so
    // the view hears of the finished rebuild before the next one starts.
    connect(m_data.get(), &BookmarksTabViewModel::emptyChanged, this, &Bookmarks::emptyChanged);
    // Announced at the end of every rebuild: the moment for one that was asked for meanwhile.
    connect(m_data.get(), &BookmarksTabViewModel::emptyChanged, this, [this] {
        // The signal may also arrive while a rebuild is still running; the request then stays
        // pending. The flag is cleared before the new rebuild starts, because that one ends with
        // the same signal and would otherwise start another, without end.
        if (m_reloadPending && !m_data->reloading()) {
            m_reloadPending = false;
            m_data->reloadCommand(true);
        }
    });
    connect(m_api->controlFlags(), &ControlFlags::v0940EditChanged, this, &Bookmarks::migrateVisibleChanged);
    // Which profile is current decides whether the migration is enabled, so a switch counts as a
    // change even if neither profile altered its own setting.
    connect(m_settings.get(), &SettingsService::profileChanged, this, [this] {
        followProfile();
        Q_EMIT migrateVisibleChanged();
        Q_EMIT migrateEnabledChanged();
    });
    // The signal above reports later switches only; the profile already current has to be followed
    // by hand.
    followProfile();
}

Bookmarks::~Bookmarks() = default;

// Keeps at most one profile connected. The old connection goes first, so a profile that is no
// longer current stops triggering updates here. On the first call the handle is still empty and
// disconnecting it does nothing; with no current profile, nothing is connected until the next
// switch.
void Bookmarks::followProfile()
{
    disconnect(m_profileConnection);
    if (const auto profile = m_settings->profile())
        m_profileConnection = connect(profile.get(), &Shared::Models::ServerProfile::synchronizeBookmarksChanged,
                                      this, &Bookmarks::migrateEnabledChanged);
}

Shared::ViewModels::Items::ArchiveListModel *Bookmarks::archiveList() const
{
    return m_data->archiveList();
}

bool Bookmarks::empty() const
{
    return m_data->empty();
}

bool Bookmarks::migrateVisible() const
{
    return m_api->controlFlags()->v0940Edit();
}

// Without a profile the answer is false, the same as for a profile that already synchronises.
bool Bookmarks::migrateEnabled() const
{
    const auto profile = m_settings->profile();
    return profile && !profile->synchronizeBookmarks();
}

QCoro::Task<> Bookmarks::exportBookmarks()
{
    // Local shared pointers live in the coroutine frame, so they stay valid over each suspension
    // even if this object is destroyed meanwhile. No member is read after the first co_await.
    const std::shared_ptr<SettingsService> settings = m_settings;
    // Fixed before the dialog opens: if the user switches profiles while it is open, the one that
    // was current at the start is still exported, matching the suggested name.
    const std::shared_ptr<Shared::Models::ServerProfile> profile = settings->profile();
    if (!profile)
        co_return;
    Ui::Services::SaveFileOptions options;
    options.suggestedName = BookmarksFile::suggestedName(profile->name());
    options.defaultExtension = QStringLiteral("json");
    options.startFolder = QStandardPaths::DocumentsLocation;
    const QString path = co_await FileDialogService::saveFile(std::move(options));
    // An empty path means that no file was chosen; the export ends without a notification.
    if (path.isEmpty())
        co_return;

    // The list as it is once the user has chosen, not as it was when the dialog opened.
    QFuture<QString> writing = PoolTask::run(&BookmarksFile::writeFile, path, snapshot(profile->bookmarks()));
    // The task's result is the error text, and an empty one stands for success.
    const QString error = co_await writing;
    if (!error.isEmpty()) {
        ShowNotification::send(tabsText(QStringLiteral("Bookmarks/ExportError")), error, 0, NotificationSeverity::Error);
        co_return;
    }
    ShowNotification::send(tabsText(QStringLiteral("Bookmarks/ExportComplete")),
           tabsText(QStringLiteral("Bookmarks/ExportCompleteFile")).replace(QLatin1String("{0}"), path), 8000,
           NotificationSeverity::Informational);
}

QCoro::Task<> Bookmarks::importBookmarks()
{
    // The import ends by closing every tab, this one's too: nothing of this object is used after the dialogs.
    const std::shared_ptr<SettingsService> settings = m_settings;
    // Copied into the frame as well, since the last steps need both services when this object may
    // already be gone.
    const std::shared_ptr<TabsService> tabs = m_tabs;
    const std::shared_ptr<PlatformService> platform = m_platform;

    Ui::Services::OpenFileOptions options;
    options.nameFilters = {QStringLiteral("json (*.json)")};
    options.startFolder = QStandardPaths::DocumentsLocation;
    const QString path = co_await FileDialogService::openFile(std::move(options));
    if (path.isEmpty())
        co_return;

    QFuture<BookmarksFile::ReadResult> reading = PoolTask::run(&BookmarksFile::readFile, path);
    const BookmarksFile::ReadResult read = co_await reading;
    // Checked before the question is asked, so the user is never asked to confirm a file that
    // could not be read.
    if (!read.ok()) {
        ShowNotification::send(tabsText(QStringLiteral("Bookmarks/ImportError")), read.error, 0, NotificationSeverity::Error);
        co_return;
    }

    // The question comes after the reading, and nothing has been changed up to this point: any
    // answer but the primary button leaves the profile as it was.
    const Shared::Models::IDialogResult answer = co_await platform->openGenericDialog(
        tabsText(QStringLiteral("Bookmarks/ImportDialog/Title")),
        tabsText(QStringLiteral("Bookmarks/ImportDialog/PrimaryButtonText")), QString(),
        tabsText(QStringLiteral("Bookmarks/ImportDialog/CloseButtonText")),
        tabsText(QStringLiteral("Bookmarks/ImportDialog/Content")).replace(QLatin1String("{0}"), QStringLiteral("\n")));
    if (answer != Shared::Models::IDialogResult::Primary)
        co_return;
    // The profile current now: the one the program reconnects with.
    const std::shared_ptr<Shared::Models::ServerProfile> profile = settings->profile();
    // Looked up again after three suspensions, so it can be another profile than at the start, or
    // none.
    if (!profile)
        co_return;
    // The read result holds its records by value while the profile takes shared pointers, so each
    // record gets an allocation of its own. A valid file without records hands the profile an
    // empty list.
    QList<std::shared_ptr<BookmarkedArchive>> bookmarks;
    bookmarks.reserve(read.bookmarks.size());
    for (const BookmarkedArchive &bookmark : read.bookmarks)
        bookmarks.append(std::make_shared<BookmarkedArchive>(bookmark));
    // The order matters: the new list is in the profile before the save is requested, and both
    // come before the tabs are closed, which can take this object with them. Moving to the loading
    // page comes last and uses only the local pointer.
    profile->setBookmarks(bookmarks);
    settings->requestProfileSave();
    tabs->closeAllTabs();
    platform->goToPage(Shared::Models::Pages::Loading, Shared::Models::PagesTransition::DrillIn, QVariant());
}

void Bookmarks::exportCommand()
{
    DetachedCommand::run(exportBookmarks(), QStringLiteral("exporting the bookmarks"));
}

void Bookmarks::importCommand()
{
    DetachedCommand::run(importBookmarks(), QStringLiteral("importing bookmarks"));
}

void Bookmarks::reloadCommand()
{
    // The view model drops a rebuild asked for while one runs; the bookmarks may have changed since it began.
    if (m_data->reloading()) {
        // A flag, not a counter: three requests during one rebuild lead to a single further
        // rebuild, which reads the bookmarks as they are by then.
        m_reloadPending = true;
        return;
    }
    m_data->reloadCommand(true);
}

void Bookmarks::migrateCommand()
{
    m_data->migrateCommand();
}

void Bookmarks::itemClick(int row, bool select)
{
    const auto *list = m_data->archiveList();
    // The row comes from the view and may no longer match the list, so anything outside 0 to count
    // - 1 is ignored. With 5 cards, row 5 is already out.
    if (row < 0 || row >= list->count())
        return;
    // The whole list goes along with the clicked archive.
    m_archives->openTab(list->at(row), select, list->archives());
}

} // namespace Tavrel::Ui::Views::Tabs::Content
