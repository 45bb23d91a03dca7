/*
 * Writes the open tabs of the current profile to a JSON file and opens them again from it.
 * suspend() takes a snapshot of the tabs at once, then waits for the file's turn, copies the last
 * session aside and writes the new one. restore() and hasValidTabs() both go through
 * loadSession(), which takes the same turn and falls back to the copy. The file follows the
 * profile that is current when a call begins. Since the object may be destroyed during a wait, the
 * coroutines keep what they need afterwards in locals or check a QPointer first.
 */
#include "Shared/Services/SessionService.h"

#include "Shared/ApiExtensions.h"
#include "Shared/Extensions/PathSafety.h"
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Extensions/SaveFileLeftovers.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/ArchiveTabState.h"
#include "Shared/Models/IdTabState.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/SearchTabState.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/CrashReporter.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabsService.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QVariant>
#include <qcoro/qcorofuture.h>

#include <exception>
#include <stdexcept>
#include <utility>

namespace Tavrel::Shared::Services {

namespace {

Q_LOGGING_CATEGORY(lcSession, "tavrel.session")

using Models::AppState;
using Models::Tab;
using Parsed = ApiExtensions::Decoded<AppState>;

const QString oldSuffix = QStringLiteral(".old");

// Decodes on the thread pool. Text that cannot be decoded comes back as a result without a value,
// which the callers test.
QCoro::Task<Parsed> parse(QString text)
{
    // A function and an argument, not a capturing lambda: g++ 12 destroys a lambda made inside a co_await
    // expression twice.
    QFuture<Parsed> parsing = Extensions::PoolTask::run(&ApiExtensions::decodeBody<AppState>, text.toUtf8());
    co_return co_await parsing;
}

// Gives none when there is no archives service, when the service finds no archive and when the
// lookup raises. The arguments are taken by value, so the coroutine keeps the service alive while
// it waits.
QCoro::Task<std::optional<Models::Main::Archive>> lookUp(std::shared_ptr<ArchivesService> archives, QString id)
{
    if (!archives)
        co_return std::nullopt;
    try {
        co_return co_await archives->getOrAddArchive(std::move(id));
    } catch (...) {
        // One archive that cannot be looked up must not keep the others closed.
        CrashReporter::captureCurrent(QStringLiteral("looking up an archive of the saved session"));
    }
    co_return std::nullopt;
}

// Must name the same kinds as the branches in restore(); otherwise hasValidTabs() would announce a
// tab that restore() does not open, or miss one that it does.
bool isRestorable(Tab tab)
{
    return tab == Tab::Archive || tab == Tab::ArchiveEdit || tab == Tab::SearchResults;
}

} // namespace

SessionService::SessionService(std::shared_ptr<IFilesService> files, std::shared_ptr<TabsService> tabs,
                               std::shared_ptr<SettingsService> settings, std::shared_ptr<ArchivesService> archives,
                               QObject *parent)
    : QObject(parent)
    , m_files(std::move(files))
    , m_tabs(std::move(tabs))
    , m_settings(std::move(settings))
    , m_archives(std::move(archives))
{
    // A files service without folders (the core's stub) must not make "Session" wherever the process runs.
    if (m_files) {
        // A folder that cannot be formed becomes an empty text, which the other methods read as
        // "no sessions".
        m_folder = Extensions::PathSafety::joinUnder(m_files->roamingFolder(), QStringLiteral("Session"))
                       .value_or(QString());
    }
    if (m_folder.isEmpty())
        qCWarning(lcSession) << "no roaming folder: sessions are neither saved nor restored";
    else if (!QDir().mkpath(m_folder))
        qCWarning(lcSession).noquote() << "the session folder cannot be created:" << m_folder;
    else
        Extensions::SaveFileLeftovers::removeIn(m_folder, [](QStringView name) {
            // Limits the clean-up to leftovers of the two kinds of file written here, the session
            // and its ".old" copy.
            return name.endsWith(u".json") || name.endsWith(QStringLiteral(".json") + oldSuffix);
        });
}

SessionService::~SessionService() = default;

std::optional<QString> SessionService::sessionPath(const QString &uid) const
{
    // The UID becomes a file name, so it is checked before it is joined to the folder.
    if (m_folder.isEmpty() || !Extensions::PathSafety::isValidUid(uid))
        return std::nullopt;
    return Extensions::PathSafety::joinUnder(m_folder, uid + QStringLiteral(".json"));
}

std::optional<QString> SessionService::currentSessionPath() const
{
    const std::shared_ptr<Models::ServerProfile> profile = m_settings ? m_settings->profile() : nullptr;
    if (!profile)
        return std::nullopt;
    std::optional<QString> path = sessionPath(profile->uid());
    // Without a folder the constructor has already warned, so only an unusable UID is reported
    // here.
    if (!path && !m_folder.isEmpty())
        qCWarning(lcSession) << "the current profile's UID is not a UUID; it has no session file";
    return path;
}

AppState SessionService::snapshotTabs() const
{
    AppState state;
    if (!m_tabs)
        return state;
    const QList<std::shared_ptr<ICustomTab>> open = m_tabs->tabItems();
    for (const std::shared_ptr<ICustomTab> &tab : open) {
        std::shared_ptr<Models::TabState> saved;
        // A tab that raises is reported and left out; the others are still saved.
        try {
            saved = tab->getTabState();
        } catch (...) {
            CrashReporter::captureCurrent(QStringLiteral("saving the state of a tab"));
            continue;
        }
        // A tab may have no state to save, and is then not part of the session.
        if (!saved)
            continue;
        // A state the session file cannot hold would make the whole file unwritable; that tab alone is left out.
        if (!Json::tryWrite(saved).ok()) {
            qCWarning(lcSession).noquote() << "the state of the tab" << tab->customTabId() << "cannot be saved";
            continue;
        }
        state.tabs.append(std::move(saved));
    }
    return state;
}

QCoro::Task<> SessionService::suspend()
{
    const std::optional<QString> path = currentSessionPath();
    if (!path)
        co_return;
    // Asked now, before anything waits: callers close every tab as soon as this returns.
    Json::Result<QByteArray> json = Json::tryWrite(snapshotTabs());
    // Raised before any file is touched, so the earlier session and its copy remain.
    if (!json.ok())
        throw std::runtime_error("the session cannot be written: " + json.error().toStdString());
    const QString text = QString::fromUtf8(json.value());
    const std::shared_ptr<IFilesService> files = m_files;
    const QString folder = m_folder;

    QPointer<SessionService> self(this);
    // Held until the coroutine ends, so the copy and the write below fall into one turn. The
    // object may have gone while waiting for it, hence the check that follows.
    Extensions::KeyedAsyncLock::Releaser turn = co_await m_turns.lock(*path);
    if (!self)
        co_return;
    // Must come before the write, which replaces the content to be kept. If the copy cannot be
    // written, this raises and the current file is left as it is.
    co_await keepPreviousSession(*path);
    // Made again should someone have removed it since the start; the write itself raises if that fails too.
    QDir().mkpath(folder);
    co_await files->writeFile(*path, text);
}

QCoro::Task<> SessionService::keepPreviousSession(QString path)
{
    // On a profile's first save there is nothing to keep.
    if (!QFileInfo::exists(path))
        co_return;
    const std::shared_ptr<IFilesService> files = m_files;
    QString current;
    try {
        current = co_await files->readFile(path);
    } catch (const std::exception &error) {
        // An unreadable last session does not stop the new one from being saved; only the copy is
        // skipped.
        qCWarning(lcSession) << "the last session cannot be read, so it is not kept:" << error.what();
        co_return;
    }
    const Parsed parsed = co_await parse(current);
    if (!parsed.value) {
        // Copying it would put a damaged file over the last good session.
        qCWarning(lcSession) << "the last session file is damaged; the copy before it stays";
        co_return;
    }
    co_await files->writeFile(path + oldSuffix, current);
}

QCoro::Task<std::optional<AppState>> SessionService::loadSession()
{
    const std::optional<QString> path = currentSessionPath();
    if (!path)
        co_return std::nullopt;
    QPointer<SessionService> self(this);
    Extensions::KeyedAsyncLock::Releaser turn = co_await m_turns.lock(*path);
    if (!self)
        co_return std::nullopt;
    std::optional<AppState> state = co_await deserializeSession(*path);
    // Reached when the last session is missing as well as when it is damaged. A session that reads
    // well but has no tabs is a value, so the older copy is not used for it.
    if (!state && self)
        state = co_await deserializeSession(*path + oldSuffix);
    co_return state;
}

QCoro::Task<std::optional<AppState>> SessionService::deserializeSession(QString path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        co_return std::nullopt;
    const std::shared_ptr<IFilesService> files = m_files;
    // Only the file's name goes into the report, not the folders above it.
    const QString name = QFileInfo(path).fileName();
    QString text;
    try {
        text = co_await files->readFile(path);
    } catch (...) {
        CrashReporter::captureCurrent(QStringLiteral("reading a session file"));
        co_return std::nullopt;
    }
    Parsed parsed = co_await parse(std::move(text));
    if (!parsed.value) {
        // The literal null holds no session, yet nothing in it is damaged.
        if (!parsed.message.isEmpty()) {
            const std::string message = "the session file " + name.toStdString() + " cannot be read: "
                + parsed.message.toStdString();
            CrashReporter::capture(std::make_exception_ptr(std::runtime_error(message)),
                                   QStringLiteral("reading a session file"));
        }
        co_return std::nullopt;
    }
    co_return std::move(parsed.value);
}

// Reads the session without opening anything, and stops at the first tab that restore() handles. A
// session with nothing but other kinds of tab gives false.
QCoro::Task<bool> SessionService::hasValidTabs()
{
    const std::optional<AppState> state = co_await loadSession();
    if (!state)
        co_return false;
    for (const std::shared_ptr<Models::TabState> &saved : state->tabs) {
        if (saved && isRestorable(saved->tab))
            co_return true;
    }
    co_return false;
}

QCoro::Task<> SessionService::restore()
{
    // Everything used after the first wait is held here, so the loop never reaches back into this object.
    const std::shared_ptr<TabsService> tabs = m_tabs;
    const std::shared_ptr<ArchivesService> archives = m_archives;
    // Kept in a local because the loop goes over its tabs across several waits.
    const std::optional<AppState> state = co_await loadSession();
    if (!state || !tabs)
        co_return;

    for (const std::shared_ptr<Models::TabState> &saved : state->tabs) {
        if (!saved)
            continue;
        if (saved->tab == Tab::Archive) {
            // The stored kind and the class of the state can disagree; such an entry is skipped.
            const auto archiveTab = std::dynamic_pointer_cast<Models::ArchiveTabState>(saved);
            if (!archiveTab)
                continue;
            // Archives are looked up one after another, not together, so the tabs open in the
            // saved order.
            const std::optional<Models::Main::Archive> archive = co_await lookUp(archives, archiveTab->id);
            if (archive) {
                const Models::ArchiveTabState restored = *archiveTab;
                // The tab gets the archive as it is now together with a copy of its saved state;
                // an editor tab below gets the archive alone.
                tabs->openTab(Tab::Archive, false, {QVariant::fromValue(*archive), QVariant::fromValue(restored)});
            }
        } else if (saved->tab == Tab::ArchiveEdit) {
            const auto editTab = std::dynamic_pointer_cast<Models::IdTabState>(saved);
            if (!editTab)
                continue;
            const std::optional<Models::Main::Archive> archive = co_await lookUp(archives, editTab->id);
            if (archive)
                tabs->openTab(Tab::ArchiveEdit, false, {QVariant::fromValue(*archive)});
        } else if (saved->tab == Tab::SearchResults) {
            // A search needs no lookup, as its saved state holds all that the tab is opened with.
            if (const auto searchTab = std::dynamic_pointer_cast<Models::SearchTabState>(saved))
                tabs->openTab(Tab::SearchResults, false, {QVariant::fromValue(searchTab->search)});
        }
    }
}

void SessionService::setShowRestore(bool show)
{
    if (show == m_showRestore)
        return;
    // Sent while showRestore() still returns the old value; the second signal comes once the new
    // one is in place.
    Q_EMIT showRestoreChanging();
    m_showRestore = show;
    Q_EMIT showRestoreChanged();
}

} // namespace Tavrel::Shared::Services
