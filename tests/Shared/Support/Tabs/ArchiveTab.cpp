/*
 * Implements an archive tab that counts rebuild events from construction until disposal and
 * describes itself to the session. Both constructors end in subscribe(), which leaves the tab
 * unsubscribed when there is no events service to follow.
 */
#include "tests/Shared/Support/Tabs/ArchiveTab.h"

#include "Shared/Services/EventsService.h"
#include "Shared/Services/Service.h"

namespace Tavrel::Testing {

using Shared::Models::ArchiveTabState;
using Shared::Models::Main::Archive;

// The base class is initialised before the members, so arcid is read before the archive is moved
// from.
ArchiveTab::ArchiveTab(Archive archive, QList<Archive> group)
    : StandInTab(QStringLiteral("Archive_") + archive.arcid), m_archive(std::move(archive)), m_group(std::move(group))
{
    subscribe();
}

ArchiveTab::ArchiveTab(Archive archive, ArchiveTabState state)
    : StandInTab(QStringLiteral("Archive_") + archive.arcid)
    , m_archive(std::move(archive))
    , m_restored(std::move(state))
{
    subscribe();
}

ArchiveTab::~ArchiveTab() = default;

void ArchiveTab::subscribe()
{
    if (!Shared::Services::Service::isBuilt())
        return;
    const auto events = Shared::Services::Service::provider().tryResolve<Shared::Services::EventsService>();
    if (!events)
        return;
    // The handler captures this, so the connection is tied to an object the tab owns: destroying
    // it in dispose() or with the tab ends the calls.
    m_subscription = std::make_unique<QObject>();
    QObject::connect(events.get(), &Shared::Services::EventsService::rebuildReaderImagesSetEvent,
                     m_subscription.get(), [this] { ++m_rebuilds; });
}

std::shared_ptr<Shared::Models::TabState> ArchiveTab::getTabState() const
{
    // A restored state is returned as it came; otherwise a group of "b" and "c" gives the next
    // list [b, c].
    if (m_restored)
        return std::make_shared<ArchiveTabState>(*m_restored);
    QStringList next;
    for (const Archive &archive : m_group)
        next.append(archive.arcid);
    return std::make_shared<ArchiveTabState>(m_archive.arcid, std::nullopt, false, next);
}

void ArchiveTab::dispose()
{
    StandInTab::dispose();
    m_subscription.reset();
}

} // namespace Tavrel::Testing
