#pragma once

#include "Shared/Models/ArchiveTabState.h"
#include "Shared/Models/Main/Archive.h"
#include "tests/Shared/Support/Tabs/StandInTab.h"

#include <QList>

#include <memory>
#include <optional>

namespace Tavrel::Testing {

// Stands in for the desktop's archive tab: id "Archive_" and the archive's id; opened with the group of
// neighbouring archives or with a saved state. While open it follows the events service's rebuild event (when
// the services are built and have one), and it answers the session with its restored state or with one built
// from the archive and the group.
class ArchiveTab : public StandInTab
{
public:
    ArchiveTab(Shared::Models::Main::Archive archive, QList<Shared::Models::Main::Archive> group);
    ArchiveTab(Shared::Models::Main::Archive archive, Shared::Models::ArchiveTabState state);
    ~ArchiveTab() override;

    [[nodiscard]] std::shared_ptr<Shared::Models::TabState> getTabState() const override;
    void dispose() override;

    [[nodiscard]] const Shared::Models::Main::Archive &archive() const { return m_archive; }
    [[nodiscard]] const QList<Shared::Models::Main::Archive> &group() const { return m_group; }
    [[nodiscard]] const std::optional<Shared::Models::ArchiveTabState> &restored() const { return m_restored; }
    [[nodiscard]] bool subscribed() const { return static_cast<bool>(m_subscription); }
    [[nodiscard]] int rebuildCount() const { return m_rebuilds; }

private:
    void subscribe();

    Shared::Models::Main::Archive m_archive;
    QList<Shared::Models::Main::Archive> m_group;
    std::optional<Shared::Models::ArchiveTabState> m_restored;
    // Context of the connection to the rebuild event; gone once disposed.
    std::unique_ptr<QObject> m_subscription;
    int m_rebuilds = 0;
};

} // namespace Tavrel::Testing
