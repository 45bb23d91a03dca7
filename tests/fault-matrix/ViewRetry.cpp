// The views the user retries from, each driven through a failing server and then a healed one: the failure is told
// once (or not at all, where the view stays silent), leaves no loading flag up, and the view's own retry action
// shows the data with no error left behind. Counted in the fault matrix's bar.

#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/ViewModels/ArchivePageViewModel.h"
#include "Shared/ViewModels/BookmarksTabViewModel.h"
#include "Shared/ViewModels/Items/ArchiveImageViewModel.h"
#include "Shared/ViewModels/Items/ArchiveItemViewModel.h"
#include "Shared/ViewModels/Items/ArchiveListModel.h"
#include "Shared/ViewModels/SearchResultsViewModel.h"
#include "Shared/ViewModels/SettingsPageViewModel.h"
#include "tests/Shared/Archives/ArchivesFixture.h"
#include "tests/Shared/Images/ImagesFixture.h"
#include "tests/Shared/ViewModels/Support/RecordingPlatform.h"
#include "tests/fault-matrix/FaultForms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::ViewModels;
using namespace Tavrel::Testing;
using namespace Tavrel::Testing::Faults;
using namespace std::chrono_literals;

namespace {

// Far above the program's own limit of 100 s, which each stalled request of an action waits out (a reload makes
// two, one after the other).
constexpr auto ActionLimit = 400s;

// What a view shows, as a list of what is wrong with it; empty when all is well.
using Problems = std::vector<std::string>;

std::string joined(const Problems &problems)
{
    std::string text;
    for (const std::string &problem : problems)
        text += (text.empty() ? "" : "; ") + problem;
    return text;
}

// One view, as the fixture below sets it up.
struct ViewUnderTest
{
    // The notifications a failed load sends: one for each request it makes that tells. Silent views show none
    // (a missing picture, an empty server panel). The host page's one bar shows the last of them.
    qsizetype told = 1;
    // The view's first load, and what its retry (the refresh button, the reload entry) runs.
    std::function<QCoro::Task<>()> load;
    std::function<QCoro::Task<>()> retry;
    // What is wrong with the view after the failed load, and after the retry on a healthy server.
    std::function<Problems()> afterFailure;
    std::function<Problems()> afterRetry;
};

enum class View {
    SearchResults,
    ArchivePages,
    PageThumbnail,
    CardThumbnail,
    ReaderPage,
    Bookmarks,
    Categories,
    ServerInfo,
};

const char *viewName(View view)
{
    switch (view) {
    case View::SearchResults: return "SearchResults";
    case View::ArchivePages: return "ArchivePages";
    case View::PageThumbnail: return "PageThumbnail";
    case View::CardThumbnail: return "CardThumbnail";
    case View::ReaderPage: return "ReaderPage";
    case View::Bookmarks: return "Bookmarks";
    case View::Categories: return "Categories";
    case View::ServerInfo: return "ServerInfo";
    }
    return "Unknown";
}

struct Case
{
    View view;
    Form form;
};

std::vector<Case> cases()
{
    const View views[] = {View::SearchResults, View::ArchivePages, View::PageThumbnail, View::CardThumbnail,
                          View::ReaderPage,    View::Bookmarks,    View::Categories,    View::ServerInfo};
    const Form forms[] = {Form::Refused, Form::StallAfterHeaders, Form::Html500, Form::WrongShape, Form::GzipBomb};
    std::vector<Case> all;
    for (const Form form : forms) {
        for (const View view : views)
            all.push_back({view, form});
    }
    return all;
}

void expectThat(Problems &problems, bool holds, const std::string &problem)
{
    if (!holds)
        problems.push_back(problem);
}

class ViewRetry : public ArchivesFixture, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        ArchivesFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_forms.start());
        // Every page has its small thumbnail, so that no thumbnail waits for a job of the server.
        for (const Tavrel::Tools::FakeArchive &archive : m_server->library().archives())
            m_server->library().updateArchive(archive.id, [](Tavrel::Tools::FakeArchive &a) {
                a.thumbnailReady = true;
                for (int page = 1; page <= a.pageCount; ++page)
                    a.pageThumbnails.insert(page);
            });
        m_platform = std::make_shared<RecordingPlatform>();
        m_decoding = std::make_shared<LibraryImageProcessing>();
        m_images = std::make_shared<Services::ImagesService>(m_files, m_decoding);
        run(m_images->init());
        m_archive = m_server->library().archives().first();
    }

    void TearDown() override
    {
        m_view = {};
        m_search.reset();
        m_pages.reset();
        m_pageThumbnail.reset();
        m_cards.clear();
        m_bookmarks.reset();
        m_settingsPage.reset();
        m_images.reset();
        m_platform.reset();
        if (m_settings)
            run(m_settings->flushProfileSave());
        ArchivesFixture::TearDown();
    }

    [[nodiscard]] Models::Main::Archive shownArchive() const
    {
        Models::Main::Archive archive;
        archive.arcid = m_archive.id;
        archive.title = m_archive.title;
        archive.pagecount = m_archive.pageCount;
        return archive;
    }

    [[nodiscard]] QString firstPagePath() const
    {
        return QStringLiteral("/api/archives/") + m_archive.id + QStringLiteral("/page?path=")
            + QString::fromLatin1(QUrl::toPercentEncoding(m_server->files().pages(m_archive).first().path, "/"));
    }

    void makeView(View view)
    {
        switch (view) {
        case View::SearchResults: {
            reload(true);
            m_search = std::make_unique<SearchResultsViewModel>(m_settings, m_service, m_dispatcher, m_api, m_tabs);
            // The list's retry button reloads the search from its first page.
            const auto reloadSearch = [this] { return m_search->reloadSearch(true); };
            m_view.load = reloadSearch;
            m_view.retry = reloadSearch;
            m_view.afterFailure = [this] {
                Problems problems;
                expectThat(problems, m_search->refreshOnErrorButton(), "no retry button");
                expectThat(problems, m_search->archiveList()->archives().isEmpty(), "archives listed");
                expectThat(problems, !m_search->loadingArchives(), "still loading");
                // The controls stay off beside the retry button, by design: it is the one way on.
                return problems;
            };
            m_view.afterRetry = [this] {
                Problems problems;
                expectThat(problems, !m_search->refreshOnErrorButton(), "the retry button stayed");
                expectThat(problems, !m_search->archiveList()->archives().isEmpty(), "nothing listed");
                expectThat(problems, m_search->totalArchives() > 0, "no total");
                expectThat(problems, !m_search->loadingArchives(), "still loading");
                expectThat(problems, m_search->controlsEnabled(), "controls left off");
                return problems;
            };
            return;
        }
        case View::ArchivePages: {
            m_pages = std::make_unique<ArchivePageViewModel>(m_settings, m_service, m_dispatcher, m_api, m_platform,
                                                             m_tabs, m_images);
            m_pages->setArchive(shownArchive());
            // The tab's reload asks for the archive's record and its pages together; a server that fails both is
            // told of once.
            m_view.told = 1;
            // The tab's retry button reloads it with its animation.
            const auto reloadTab = [this] { return m_pages->reload(true); };
            m_view.load = reloadTab;
            m_view.retry = reloadTab;
            m_view.afterFailure = [this] {
                Problems problems;
                expectThat(problems, m_pages->refreshOnErrorButton(), "no retry button");
                expectThat(problems, m_pages->archiveImages()->count() == 0, "pages listed");
                expectThat(problems, !m_pages->loadingImages(), "still loading");
                return problems;
            };
            m_view.afterRetry = [this] {
                Problems problems;
                expectThat(problems, !m_pages->refreshOnErrorButton(), "the retry button stayed");
                expectThat(problems, m_pages->archiveImages()->count() == m_archive.pageCount,
                           std::to_string(m_pages->archiveImages()->count()) + " pages listed of "
                               + std::to_string(m_archive.pageCount));
                expectThat(problems, !m_pages->loadingImages(), "still loading");
                expectThat(problems, m_pages->controlsEnabled(), "controls left off");
                return problems;
            };
            return;
        }
        case View::PageThumbnail: {
            m_view.told = 0;
            m_pageThumbnail = std::make_unique<Items::ArchiveImageViewModel>(m_platform, m_images, m_decoding);
            const ImagePageSet page{m_archive.id, m_server->files().pages(m_archive).first().path, 1};
            m_view.load = [this, page] { return m_pageThumbnail->loadImage(page); };
            // The page's "reload" entry fetches it from the server again.
            m_view.retry = [this] { return m_pageThumbnail->reload(true); };
            m_view.afterFailure = [this] {
                Problems problems;
                expectThat(problems, m_pageThumbnail->missingImage(), "no missing-image mark");
                expectThat(problems, m_pageThumbnail->thumbnail().isNull(), "a picture shown");
                return problems;
            };
            m_view.afterRetry = [this] {
                Problems problems;
                expectThat(problems, !m_pageThumbnail->missingImage(), "the missing-image mark stayed");
                expectThat(problems, !m_pageThumbnail->thumbnail().isNull(), "no picture");
                return problems;
            };
            return;
        }
        case View::CardThumbnail: {
            m_view.told = 0;
            // A card shows one archive for good; the list's refresh makes new cards, which load it again.
            const auto newCard = [this]() -> QCoro::Task<> {
                auto card = std::make_unique<Items::ArchiveItemViewModel>(m_settings, m_service, m_api, m_platform,
                                                                          m_tabs, m_decoding);
                card->setImagesService(m_images);
                Items::ArchiveItemViewModel &shown = *card;
                m_cards.push_back(std::move(card));
                co_await shown.load(shownArchive(), 120, 0);
            };
            m_view.load = newCard;
            m_view.retry = newCard;
            m_view.afterFailure = [this] {
                Problems problems;
                expectThat(problems, m_cards.back()->missingImage(), "no missing-image mark");
                expectThat(problems, m_cards.back()->thumbnail().isNull(), "a picture shown");
                return problems;
            };
            m_view.afterRetry = [this] {
                Problems problems;
                expectThat(problems, !m_cards.back()->missingImage(), "the missing-image mark stayed");
                expectThat(problems, !m_cards.back()->thumbnail().isNull(), "no picture");
                return problems;
            };
            return;
        }
        case View::ReaderPage: {
            // The reader's page item asks the image service for the page's bytes each time it shows the spread.
            m_view.told = 0;
            const auto fetch = [this]() -> QCoro::Task<> {
                m_readerBytes = co_await m_images->getImageCached(firstPagePath());
            };
            m_view.load = fetch;
            m_view.retry = fetch;
            m_view.afterFailure = [this] {
                Problems problems;
                expectThat(problems, !m_readerBytes.has_value(), "bytes shown for a failed page");
                return problems;
            };
            m_view.afterRetry = [this] {
                Problems problems;
                expectThat(problems, m_readerBytes.has_value(), "no page");
                const QByteArray page = m_server->files().pageBytes(m_archive, m_server->files().pages(m_archive).first());
                expectThat(problems, m_readerBytes.value_or(QByteArray()) == page, "not the page's bytes");
                return problems;
            };
            return;
        }
        case View::Bookmarks: {
            // The index knows nothing yet, so the list looks its bookmark up on the server.
            m_settings->setUseIncrementalCaching(true);
            m_profile->setBookmarks({std::make_shared<Models::BookmarkedArchive>(m_archive.id, 1, 30)});
            m_bookmarks = std::make_unique<BookmarksTabViewModel>(m_api, m_settings, m_service, m_dispatcher,
                                                                  m_platform);
            const auto reloadList = [this] { return m_bookmarks->reload(); };
            m_view.load = reloadList;
            m_view.retry = reloadList;
            m_view.afterFailure = [this] {
                Problems problems;
                expectThat(problems, m_bookmarks->archiveList()->archives().isEmpty(), "archives listed");
                expectThat(problems, !m_bookmarks->reloading(), "still reloading");
                return problems;
            };
            m_view.afterRetry = [this] {
                Problems problems;
                const QList<Models::Main::Archive> listed = m_bookmarks->archiveList()->archives();
                expectThat(problems, listed.size() == 1 && listed.first().arcid == m_archive.id,
                           std::to_string(listed.size()) + " archives listed");
                expectThat(problems, !m_bookmarks->empty(), "shown as empty");
                expectThat(problems, !m_bookmarks->reloading(), "still reloading");
                return problems;
            };
            return;
        }
        case View::Categories: {
            m_settingsPage = std::make_unique<SettingsPageViewModel>(m_settings, m_images, m_service, m_platform,
                                                                     nullptr, m_api, m_tabs, nullptr);
            // The list of categories the bookmarks may go to, which its refresh button fills again.
            const auto refresh = [this] { return m_settingsPage->refreshCategories(); };
            m_view.load = refresh;
            m_view.retry = refresh;
            m_view.afterFailure = [this] {
                Problems problems;
                expectThat(problems, m_settingsPage->categories().isEmpty(), "categories listed");
                return problems;
            };
            m_view.afterRetry = [this] {
                Problems problems;
                expectThat(problems, !m_settingsPage->categories().isEmpty(), "no categories");
                return problems;
            };
            return;
        }
        case View::ServerInfo: {
            m_view.told = 0;
            m_settingsPage = std::make_unique<SettingsPageViewModel>(m_settings, m_images, m_service, m_platform,
                                                                     nullptr, m_api, m_tabs, nullptr);
            // The server page refreshes its panel on a timer and when it is shown.
            const auto refresh = [this] { return m_settingsPage->refresh(); };
            m_view.load = refresh;
            m_view.retry = refresh;
            m_view.afterFailure = [this] {
                Problems problems;
                expectThat(problems, !m_settingsPage->serverInfo().has_value(), "server information shown");
                return problems;
            };
            m_view.afterRetry = [this] {
                Problems problems;
                expectThat(problems, m_settingsPage->serverInfo().has_value(), "no server information");
                expectThat(problems, m_settingsPage->serverInfo().value_or(Models::Main::ServerInfo()).name
                                         == m_server->settings().name,
                           "not the server's information");
                return problems;
            };
            return;
        }
        }
    }

    // Runs one user action to its end; false when it did not end in time.
    bool act(const std::function<QCoro::Task<>()> &action)
    {
        auto done = std::make_shared<bool>(false);
        auto driver = [](QCoro::Task<> task, std::shared_ptr<bool> ended) -> QCoro::Task<> {
            co_await std::move(task);
            *ended = true;
        }(action(), done);
        m_hung = !spinUntil([&done] { return *done; }, ActionLimit);
        if (m_hung) {
            // Kept suspended as it is until the runner stops, right after the case is counted.
            [[maybe_unused]] auto *kept = new QCoro::Task<>(std::move(driver));
        }
        return !m_hung;
    }

    std::string shown(qsizetype expected) const
    {
        const QList<Messages::Notification> received = m_notifications.received();
        if (received.size() == expected)
            return {};
        std::string text = std::to_string(received.size()) + " notifications instead of " + std::to_string(expected);
        for (const Messages::Notification &notification : received)
            text += " [\"" + notification.title.toStdString() + "\"]";
        return text;
    }

    std::string problemOf()
    {
        const Case c = GetParam();
        makeView(c.view);
        if (HasFatalFailure())
            return "the view could not be made";
        m_notifications.clear();
        m_forms.arrange(m_server->http(), c.form);
        if (!act(m_view.load))
            return "the load did not end";
        if (std::string problem = shown(m_view.told); !problem.empty())
            return "failed load: " + problem;
        if (std::string problem = joined(m_view.afterFailure()); !problem.empty())
            return "failed load: " + problem;

        if (!m_forms.heal(m_server->http(), c.form))
            return "the server did not come back";
        m_notifications.clear();
        if (!act(m_view.retry))
            return "the retry did not end";
        if (std::string problem = shown(0); !problem.empty())
            return "retry: " + problem;
        if (std::string problem = joined(m_view.afterRetry()); !problem.empty())
            return "retry: " + problem;
        return {};
    }

    FaultForms m_forms;
    Tavrel::Tools::FakeArchive m_archive;
    std::shared_ptr<RecordingPlatform> m_platform;
    std::shared_ptr<LibraryImageProcessing> m_decoding;
    std::shared_ptr<Services::ImagesService> m_images;
    ViewUnderTest m_view;
    std::unique_ptr<SearchResultsViewModel> m_search;
    std::unique_ptr<ArchivePageViewModel> m_pages;
    std::unique_ptr<Items::ArchiveImageViewModel> m_pageThumbnail;
    std::vector<std::unique_ptr<Items::ArchiveItemViewModel>> m_cards;
    std::optional<QByteArray> m_readerBytes;
    std::unique_ptr<BookmarksTabViewModel> m_bookmarks;
    std::unique_ptr<SettingsPageViewModel> m_settingsPage;
    bool m_hung = false;
};

TEST_P(ViewRetry, TellsOnceLeavesNoFlagUpAndShowsTheDataAfterTheRetry)
{
    const Case c = GetParam();
    recordCase(c.form, viewName(c.view), problemOf());
    if (m_hung) {
        // The action still holds the view and the services it runs on: none of them may go while it waits.
        std::printf("FATAL: an action of %s did not end; the runner stops here\n", viewName(c.view));
        std::fflush(stdout);
        std::_Exit(1);
    }
}

INSTANTIATE_TEST_SUITE_P(Views, ViewRetry, ::testing::ValuesIn(cases()), [](const ::testing::TestParamInfo<Case> &row) {
    return std::string(viewName(row.param.view)) + "_" + formName(row.param.form);
});

} // namespace
