#pragma once

#include "Shared/Models/Main/Archive.h"
#include "Shared/Services/Constructor.h"
#include "Shared/Services/TabsService.h"
#include "tests/Ui/Support/ConnectedLibraryFixture.h"
#include "tests/Ui/Support/ServerRequests.h"
#include "tests/Ui/Tabs/StandInTabs.h"

namespace Tavrel::Testing {

// An archive tab as the library opens one: its id names the archive.
class ListedArchiveTab : public StandInTab
{
    Q_OBJECT

public:
    ListedArchiveTab(const Shared::Models::Main::Archive &archive, const QList<Shared::Models::Main::Archive> &)
        : StandInTab(QStringLiteral("Archive_") + archive.arcid)
    {
    }
};

// A library of 23 archives shown five to a page; archive tabs open as stand-ins named after their archive.
class ArchiveListFixture : public ConnectedLibraryFixture
{
protected:
    static constexpr int libraryArchives = 23;
    static constexpr int perPage = 5;

    void adjust(Tools::FakeLanraragiServer::Options &options) override
    {
        options.library.seed = 31;
        options.library.archives = libraryArchives;
        options.settings.archivesPerPage = perPage;
    }

    void mapTabs(Shared::Services::TabsService &tabs) override
    {
        tabs.mapTabToType<ListedArchiveTab,
                          Shared::Services::Constructor<Shared::Models::Main::Archive,
                                                        QList<Shared::Models::Main::Archive>>>(
            Shared::Models::Tab::Archive);
    }

    // The searches that reached the server, oldest first.
    [[nodiscard]] QList<Tools::FakeRequest> searches() const
    {
        return requestsTo(*m_server, QStringLiteral("/api/search"));
    }

    [[nodiscard]] QStringList tabIds() const
    {
        QStringList ids;
        for (const auto &tab : m_tabs->tabItems())
            ids << tab->customTabId();
        return ids;
    }
};

} // namespace Tavrel::Testing
