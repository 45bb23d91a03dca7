#pragma once

#include "Shared/Models/Main/Tankoubon.h"
#include "Shared/Services/Constructor.h"
#include "Shared/ViewModels/Items/ArchiveListModel.h"
#include "Shared/ViewModels/SearchResultsViewModel.h"
#include "tests/Shared/Archives/ArchivesFixture.h"
#include "tests/Shared/Support/Tabs/StandInTab.h"
#include "tools/FakeServer/FakeSearch.h"

#include <memory>

namespace Tavrel::Testing {

// Stands in for the tankoubon tab, which the desktop does not have: its id names the tankoubon it was given.
class TankoubonStandInTab : public StandInTab
{
public:
    explicit TankoubonStandInTab(Shared::Models::Main::Tankoubon tankoubon)
        : StandInTab(QStringLiteral("Tankoubon_") + tankoubon.id)
        , m_tankoubon(std::move(tankoubon))
    {
    }
    [[nodiscard]] const Shared::Models::Main::Tankoubon &tankoubon() const { return m_tankoubon; }

private:
    Shared::Models::Main::Tankoubon m_tankoubon;
};

// A library of 23 archives shown five to a page (unless a test's fixture adjusts the server), loaded into the
// archive cache, and a search view model over it.
class SearchFixture : public ArchivesFixture
{
protected:
    static constexpr int libraryArchives = 23;
    static constexpr int perPage = 5;

    void adjust(Tools::FakeLanraragiServer::Options &options) override
    {
        options.library.archives = libraryArchives;
        options.settings.archivesPerPage = perPage;
    }

    void SetUp() override
    {
        ArchivesFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_tabs->mapTabToType<TankoubonStandInTab, Shared::Services::Constructor<Shared::Models::Main::Tankoubon>>(
            Shared::Models::Tab::Tankoubon);
        reload(true);
        ASSERT_EQ(m_service->archives()->size(), m_server->library().archives().size());
        makeViewModel();
    }

    void TearDown() override
    {
        m_viewModel.reset();
        ArchivesFixture::TearDown();
    }

    void makeViewModel()
    {
        m_viewModel = std::make_unique<Shared::ViewModels::SearchResultsViewModel>(m_settings, m_service, m_dispatcher,
                                                                                  m_api, m_tabs);
    }

    void load(int page, bool refresh = false) { run(m_viewModel->loadPage(page, refresh)); }

    [[nodiscard]] QStringList shownIds() const
    {
        QStringList ids;
        for (const Shared::Models::Main::Archive &archive : m_viewModel->archiveList()->archives())
            ids << archive.arcid;
        return ids;
    }

    // What the server itself matches for the query, in its order.
    [[nodiscard]] QStringList expectedIds(Tools::FakeSearch::Query query) const
    {
        query.groupByTanks = false;
        QStringList ids;
        for (const Tools::FakeArchive &archive : Tools::FakeSearch::matching(m_server->library().snapshot(), query))
            ids << archive.id;
        return ids;
    }

    [[nodiscard]] Tools::FakeRequest lastSearch() const
    {
        const QList<Tools::FakeRequest> log = m_server->http().requestLog();
        for (auto it = log.crbegin(); it != log.crend(); ++it) {
            if (it->path == QStringLiteral("/api/search"))
                return *it;
        }
        return {};
    }

    std::unique_ptr<Shared::ViewModels::SearchResultsViewModel> m_viewModel;
};

} // namespace Tavrel::Testing
