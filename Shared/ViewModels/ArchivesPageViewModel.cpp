/*
 * Runs the library's start-up steps strictly in order: session, bookmarks, lookup of the archives
 * named in the profile's pairs, then removal of pairs the index does not fully know. The lookups
 * come before the removal because the removal goes by the index as it stands at that moment.
 * Settings switch the first three steps on or off, while the last depends only on a loaded index.
 * A missing service or profile turns a step into a no-op, and the two command methods start the
 * work without waiting for it.
 */
#include "Shared/ViewModels/ArchivesPageViewModel.h"

#include "Shared/Messages/ShowNotification.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/ArchiveHit.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/SessionService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"

#include <QList>
#include <QPointer>
#include <QSet>

#include <optional>
#include <utility>
#include <vector>

namespace Tavrel::Shared::ViewModels {

using Models::Main::Archive;
using Models::Main::ArchiveHit;

namespace {

constexpr qint32 missingBookmarkDuration = 5000;

// The title of the warning about a bookmark whose archive is gone.
QString missingBookmarkTitle(const QString &id)
{
    QString title = QStringLiteral("Bookmarked archive with ID ");
    title += id;
    title += QStringLiteral(" not found");
    return title;
}

} // namespace

// Any of the three services may be null: each step tests the ones it needs before using them.
ArchivesPageViewModel::ArchivesPageViewModel(std::shared_ptr<Services::SettingsService> settings,
                                             std::shared_ptr<Services::ArchivesService> archives,
                                             std::shared_ptr<Services::SessionService> session, QObject *parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_archives(std::move(archives)),
      m_session(std::move(session))
{
}

ArchivesPageViewModel::~ArchivesPageViewModel() = default;

QCoro::Task<> ArchivesPageViewModel::loadBookmarks()
{
    // The object can be destroyed while a step is suspended. The pointer is null then, and testing
    // it after each co_await keeps the next step from running on a dead object.
    const QPointer<ArchivesPageViewModel> self(this);
    co_await restoreSession();
    if (!self)
        co_return;
    co_await openBookmarks();
    if (!self)
        co_return;
    co_await prefetchPairs();
    if (!self)
        co_return;
    prunePairs();
}

QCoro::Task<> ArchivesPageViewModel::restoreSession()
{
    if (!m_settings || !m_session)
        co_return;
    // The local copy keeps the service alive and reachable across the co_await, when m_session may
    // already be gone with its owner.
    const std::shared_ptr<Services::SessionService> session = m_session;
    switch (m_settings->sessionMode()) {
    case Models::SessionMode::Ask:
        // This mode only raises the flag, and only if there are tabs to offer; nothing is reopened
        // here.
        if (co_await session->hasValidTabs())
            session->setShowRestore(true);
        break;
    case Models::SessionMode::Always:
        co_await session->restore();
        break;
    // A value outside the known modes counts as Never, so nothing comes back.
    case Models::SessionMode::Never:
    default:
        break;
    }
}

QCoro::Task<> ArchivesPageViewModel::openBookmarks()
{
    if (!m_settings || !m_archives || !m_settings->openBookmarksStart())
        co_return;
    const std::shared_ptr<Models::ServerProfile> profile = m_settings->profile();
    if (!profile)
        co_return;
    const std::shared_ptr<Services::ArchivesService> archives = m_archives;
    for (const std::shared_ptr<Models::BookmarkedArchive> &bookmark : profile->bookmarks()) {
        const QString id = bookmark->archiveID;
        // Awaited one at a time, unlike in prefetchPairs, so the tabs open in the order of the
        // bookmarks.
        const std::optional<Archive> archive = co_await archives->getOrAddArchive(id);
        if (archive) {
            archives->openTab(*archive, false, QList<Archive>{});
            continue;
        }
        // A missing archive costs one warning and the loop goes on; its bookmark stays in the
        // profile.
        Messages::ShowNotification::send(missingBookmarkTitle(id), QString(), missingBookmarkDuration,
                                         Messages::NotificationSeverity::Warning);
    }
}

QCoro::Task<> ArchivesPageViewModel::prefetchPairs()
{
    if (!m_settings || !m_archives || !m_settings->useIncrementalCaching())
        co_return;
    const std::shared_ptr<Models::ServerProfile> profile = m_settings->profile();
    if (!profile)
        co_return;
    // An id shared by several pairs is asked for once.
    QSet<QString> seen;
    // The set answers the membership test, the list keeps first-seen order: pairs (a, b) and (b,
    // c) give a, b, c.
    QStringList ids;
    for (const ArchiveHit &pair : profile->markedAsNonDuplicated()) {
        for (const QString &id : {pair.left, pair.right}) {
            if (!seen.contains(id)) {
                seen.insert(id);
                ids.append(id);
            }
        }
    }
    const std::shared_ptr<Services::ArchivesService> archives = m_archives;
    // Every lookup is under way before the first is awaited: they run side by side.
    std::vector<QCoro::Task<std::optional<Archive>>> lookups;
    lookups.reserve(static_cast<std::size_t>(ids.size()));
    for (const QString &id : std::as_const(ids))
        lookups.push_back(archives->getOrAddArchive(id));
    // The results are dropped, and an id that yields no archive is not reported.
    for (QCoro::Task<std::optional<Archive>> &lookup : lookups)
        co_await std::move(lookup);
}

void ArchivesPageViewModel::prunePairs()
{
    if (!m_settings || !m_archives)
        return;
    const std::shared_ptr<Models::ServerProfile> profile = m_settings->profile();
    if (!profile)
        return;
    const std::shared_ptr<const Services::ArchivesService::Index> index = m_archives->archives();
    // An index that did not load says nothing about which archives are gone; the user's pairs stay.
    if (!index || index->isEmpty())
        return;
    // Filtering can only drop pairs, so equal sizes afterwards mean nothing changed and the
    // profile is left alone.
    const QList<ArchiveHit> pairs = profile->markedAsNonDuplicated();
    QList<ArchiveHit> kept;
    kept.reserve(pairs.size());
    for (const ArchiveHit &pair : pairs) {
        // Both sides must be known: with a and b in the index but not c, (a, b) stays and (b, c)
        // goes.
        if (index->contains(pair.left) && index->contains(pair.right))
            kept.append(pair);
    }
    // Saved with the profile's next save.
    if (kept.size() != pairs.size())
        profile->setMarkedAsNonDuplicated(kept);
}

QCoro::Task<> ArchivesPageViewModel::refresh()
{
    if (!m_archives)
        co_return;
    const std::shared_ptr<Services::ArchivesService> archives = m_archives;
    co_await archives->reloadArchives(true);
}

void ArchivesPageViewModel::loadBookmarksCommand()
{
    DetachedCommand::run(loadBookmarks(), QStringLiteral("loadBookmarks"));
}

void ArchivesPageViewModel::refreshCommand()
{
    DetachedCommand::run(refresh(), QStringLiteral("refresh"));
}

} // namespace Tavrel::Shared::ViewModels
