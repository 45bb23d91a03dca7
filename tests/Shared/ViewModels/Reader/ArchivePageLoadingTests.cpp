/*
 * Runs an archive tab's view model against the fake server and checks how it loads the record, the
 * page list and the reader's spreads. A reload asks for the record and the page list together,
 * fills the overview page by page through the dispatcher and then builds the spreads. Faults,
 * extraction jobs and special dispatchers break or delay single steps, and the tests check that
 * busy flags, controls, refresh button and notifications end up right. Others cover bookmarks,
 * moving inside a group, overlapping loads and a view model destroyed during its load.
 */
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/StubFilesService.h"
#include "Shared/ViewModels/ArchivePageViewModel.h"
#include "tests/Shared/Archives/ArchivesFixture.h"
#include "tests/Shared/Tabs/QueuedDispatcherService.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QAbstractItemModelTester>
#include <QJsonObject>
#include <QSet>

#include <QSignalSpy>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::ViewModels::ArchivePageViewModel;

// Gives a null image for whatever bytes it gets; the tests here look at page lists and sizes, not
// at pictures.
class NoDecoding : public Shared::Services::ImageProcessingService
{
public:
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<QImage> byteToBitmap(QByteArray, QSize) override { co_return QImage(); }
};

// A dispatcher whose UI-thread trips fail while `failing` is set, as one does when the action it runs raises.
class FailingDispatcher : public Shared::Services::IDispatcherService
{
public:
    void init() override {}
    // Runs the action on the caller's thread at once and ignores the flag, so only awaited updates
    // can fail.
    void run(Action action) override { action(); }
    // Being a coroutine, it hands the exception to whoever awaits the task, which is how a failed
    // UI update reaches the load.
    QCoro::Task<> runAsync(Action action) override
    {
        if (failing)
            throw std::runtime_error("the UI thread refused the update");
        action();
        co_return;
    }

    // Failing from the start; a test clears it to let later updates through.
    bool failing = true;
};

// An archive tab over the fake server's library.
class ArchivePageLoading : public ArchivesFixture
{
protected:
    void SetUp() override
    {
        ArchivesFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_images = std::make_shared<Shared::Services::ImagesService>(
            std::make_shared<Shared::Services::StubFilesService>(), std::make_shared<NoDecoding>());
        m_viewModel = std::make_unique<ArchivePageViewModel>(m_settings, m_service, m_dispatcher, m_api, nullptr,
                                                             m_tabs, m_images);
        m_archive = m_server->library().archives().first();
        Shared::Models::Main::Archive shown;
        // Only the id is set, so a title or page count seen later must have come from the server
        // or a bookmark.
        shown.arcid = m_archive.id;
        m_viewModel->setArchive(shown);
    }

    void TearDown() override
    {
        // The view model goes before the image service and the base's services that it was built
        // with.
        m_viewModel.reset();
        m_images.reset();
        ArchivesFixture::TearDown();
    }

    // The page list as a server answers while it still extracts the archive in job `job`.
    static Tools::Fault withJob(int job)
    {
        Tools::Fault fault;
        // The server's real answer is kept and only gets the job number added, so the page list
        // itself stays valid. What a test sees then depends on the job alone.
        fault.transform = [job](Tools::FakeResponse response) {
            QJsonObject body = QJsonDocument::fromJson(response.body).object();
            body.insert(QStringLiteral("job"), job);
            response.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
            return response;
        };
        return fault;
    }

    std::shared_ptr<Shared::Services::ImagesService> m_images;
    std::unique_ptr<ArchivePageViewModel> m_viewModel;
    // A copy taken at set-up: later changes to the fake library do not show in it.
    Tools::FakeArchive m_archive;
};

TEST_F(ArchivePageLoading, ReloadFillsOverviewAndSpreadsInServerOrder)
{
    QSignalSpy controls(m_viewModel.get(), &ArchivePageViewModel::controlsEnabledChanged);
    run(m_viewModel->reload(true));

    const auto &pages = m_viewModel->archiveImages()->items();
    ASSERT_EQ(pages.size(), m_archive.pageCount);
    QStringList paths;
    for (int i = 0; i < pages.size(); ++i) {
        // Overview pages count from 1, while the reader's spreads count from 0.
        EXPECT_EQ(pages[i].page, i + 1);
        EXPECT_EQ(pages[i].id, m_archive.id);
        paths << pages[i].image;
    }
    // A set drops repeats, so equal sizes mean that no two pages share an image path.
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), paths.size());
    EXPECT_FALSE(paths.contains(QString()));
    EXPECT_EQ(m_viewModel->archiveImagesReader()->count(), m_archive.pageCount);
    EXPECT_EQ(m_viewModel->pages(), m_archive.pageCount);
    EXPECT_TRUE(m_viewModel->controlsEnabled());
    EXPECT_FALSE(m_viewModel->refreshOnErrorButton());
    EXPECT_FALSE(m_viewModel->downloading());
    // One signal with the controls on at the end means they went from off to on once, without
    // flickering during the load.
    EXPECT_EQ(controls.count(), 1);
}

TEST_F(ArchivePageLoading, RecordAndPageListAreAskedForTogether)
{
    // Far away: asked one after the other, the two requests would never be at the server at once.
    m_server->http().setLatency(std::chrono::milliseconds(150));
    m_server->library().updateArchive(m_archive.id, [](Tools::FakeArchive &a) { a.title = QStringLiteral("Fresh"); });
    // The peak and the counts below must cover this reload alone.
    m_server->http().resetStats();
    run(m_viewModel->reload(true));

    EXPECT_EQ(requestsTo("GET", QStringLiteral("/api/archives/%1/metadata").arg(m_archive.id)), 1);
    EXPECT_EQ(requestsTo("GET", QStringLiteral("/api/archives/%1/files").arg(m_archive.id)), 1);
    // Both requests were open at the same moment, which a load that waits for the record first
    // could not reach.
    EXPECT_EQ(m_server->http().stats().peakInFlightRequests, 2);
    // The record is in before the spreads are built, as when it came first.
    EXPECT_EQ(m_viewModel->archive().title, QStringLiteral("Fresh"));
    EXPECT_EQ(m_viewModel->archiveImagesReader()->count(), m_archive.pageCount);
    EXPECT_TRUE(m_viewModel->controlsEnabled());
}

TEST_F(ArchivePageLoading, FailedPageListShowsTheRefreshButtonAndNoSpreads)
{
    // The fault hits only the page list; the record is still answered, so the tab's state must
    // follow from the pages.
    Tools::Fault broken;
    broken.status = 500;
    m_server->http().addFault("GET", QStringLiteral("/api/archives/{id}/files"), broken);
    run(m_viewModel->reload(true));

    EXPECT_TRUE(m_viewModel->refreshOnErrorButton());
    EXPECT_EQ(m_viewModel->archiveImages()->count(), 0);
    EXPECT_EQ(m_viewModel->archiveImagesReader()->count(), 0);
    // The error leaves the controls off and the tab's refresh button as the way on; the user heard why.
    EXPECT_FALSE(m_viewModel->controlsEnabled());
    EXPECT_FALSE(m_notifications.received().isEmpty());

    // The same tab is used again, to show that the failed load left nothing behind that blocks the
    // next one.
    m_server->http().clearFaults();
    run(m_viewModel->reload(true));
    EXPECT_FALSE(m_viewModel->refreshOnErrorButton());
    EXPECT_TRUE(m_viewModel->controlsEnabled());
    EXPECT_EQ(m_viewModel->archiveImages()->count(), m_archive.pageCount);
}

// The record and the page list go out together; a server that fails the reload is told of once, whichever of the
// two it fails.
TEST_F(ArchivePageLoading, AFailedReloadIsToldOnce)
{
    Tools::Fault status500;
    status500.status = 500;
    Tools::Fault dropped;
    dropped.dropConnection = true;
    struct Case
    {
        const char *name;
        // Empty means that the request is answered normally.
        std::optional<Tools::Fault> record;
        std::optional<Tools::Fault> pageList;
        QString title;
        // Follows the page list alone: a failed record still leaves usable pages, so they are
        // shown and no refresh button appears.
        bool pagesShown;
    };
    const QString statusTitle = QStringLiteral("Error code: 500 Internal Server Error");
    // The first two cases matter most, as two failed requests could easily give two notifications.
    // The single failures show that neither request stays silent when it fails alone.
    const Case cases[] = {
        {"both fail", status500, status500, statusTitle, false},
        {"no reply to either", dropped, dropped, QStringLiteral("Network Error"), false},
        {"only the page list fails", std::nullopt, status500, statusTitle, false},
        {"only the record fails", status500, std::nullopt, statusTitle, true},
        {"no reply to the record alone", dropped, std::nullopt, QStringLiteral("Network Error"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_server->http().clearFaults();
        if (c.record)
            m_server->http().addFault("GET", QStringLiteral("/api/archives/{id}/metadata"), *c.record);
        if (c.pageList)
            m_server->http().addFault("GET", QStringLiteral("/api/archives/{id}/files"), *c.pageList);
        // One tab goes through all the cases, so the messages of the one before have to go or the
        // count of 1 would be wrong.
        m_notifications.clear();
        run(m_viewModel->reload(true));

        const auto told = m_notifications.received();
        // Fatal, because the next line reads the first message.
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0].title, c.title);
        EXPECT_EQ(m_viewModel->refreshOnErrorButton(), !c.pagesShown);
        EXPECT_EQ(m_viewModel->archiveImages()->count(), c.pagesShown ? m_archive.pageCount : 0);
    }
}

TEST_F(ArchivePageLoading, PageListWithAJobIsUsedOnlyOnceTheJobFinished)
{
    struct Case
    {
        const char *name;
        std::optional<bool> jobFails; // none: a job the server does not know, whose status cannot be followed
        // True only for the job that ends well; a failed job and one that cannot be followed must
        // both throw the page list away.
        bool used;
    };
    const std::vector<Case> cases{
        {"finished", false, true},
        {"failed", true, false},
        {"status gone", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_server->http().clearFaults();
        m_notifications.clear();
        // Stays in place only in the case without a job, where the server has to answer that it
        // knows no such number.
        int job = 987654;
        if (c.jobFails) {
            // The rules are set before the job is queued, so that it runs under them from its
            // start.
            m_server->jobs().setRules(
                {.pollsToFinish = 1, .finishAfter = std::chrono::milliseconds(-1), .fail = *c.jobFails});
            job = m_server->jobs().enqueue(QStringLiteral("extract_archive"));
        }
        // An older server answers with the job still extracting the pages.
        m_server->http().addFault("GET", QStringLiteral("/api/archives/{id}/files"), withJob(job));
        // Made anew for each case, so the count starts at zero each time.
        QSignalSpy indeterminate(m_viewModel.get(), &ArchivePageViewModel::loadingIndeterminateChanged);
        run(m_viewModel->reload(true));

        const int expected = c.used ? m_archive.pageCount : 0;
        EXPECT_EQ(m_viewModel->archiveImages()->count(), expected);
        EXPECT_EQ(m_viewModel->archiveImagesReader()->count(), expected);
        EXPECT_EQ(m_viewModel->refreshOnErrorButton(), !c.used);
        EXPECT_EQ(m_viewModel->controlsEnabled(), c.used);
        // On once and off once. This holds for the failures too, so an abandoned wait does not
        // leave the indicator running.
        EXPECT_EQ(indeterminate.count(), 2);
        EXPECT_FALSE(m_viewModel->loadingIndeterminate());
        EXPECT_FALSE(m_viewModel->loadingImages());
        // The failures are searched for the extraction message, since other messages may arrive
        // beside it; after success there must be none at all.
        const auto received = m_notifications.received();
        const bool told = std::any_of(received.begin(), received.end(), [](const auto &n) {
            // The tab has no platform here, so the text's key comes through as itself.
            return n.title == QStringLiteral("Tabs/Archive/ExtractionFailed")
                && n.severity == Shared::Messages::NotificationSeverity::Error;
        });
        EXPECT_EQ(told, !c.used);
        if (c.used) {
            EXPECT_TRUE(received.isEmpty());
        }
    }
}

// Leaving the reader normally saves progress and tells the server, but after a failed extraction
// the open spreads no longer stand for a loaded archive. The loop runs the same steps with a good
// job first, which proves that saving would have had an effect.
TEST_F(ArchivePageLoading, ReaderDataIsLeftAloneAfterAFailedExtraction)
{
    // Every rule that would otherwise touch the server or the bookmark on closing.
    m_settings->setClearNew(Shared::Models::ClearNewMode::Web);
    m_settings->setBookmarkReminder(false);
    m_settings->setRemoveBookmark(false);
    for (const bool jobFails : {false, true}) {
        SCOPED_TRACE(jobFails);
        m_server->http().clearFaults();
        // Emptying the list and looking again makes the tab drop the bookmark of the pass before,
        // whose progress has been moved. The new one starts at 0, so an unchanged 0 means
        // something.
        m_profile->setBookmarks({});
        m_viewModel->reloadBookmarkedObject();
        m_profile->setBookmarks(
            {std::make_shared<Shared::Models::BookmarkedArchive>(m_archive.id, 0, m_archive.pageCount)});
        m_viewModel->reloadBookmarkedObject();
        // This load runs without a fault, so there are spreads to stand on before the second load
        // brings in the job.
        run(m_viewModel->reload(false));
        const int last = m_viewModel->archiveImagesReader()->count() - 1;
        // The last spread must not be spread 0, or saved and unsaved progress would look the same.
        ASSERT_GT(last, 0);
        m_viewModel->setReaderIndex(last);

        m_server->jobs().setRules(
            {.pollsToFinish = 1, .finishAfter = std::chrono::milliseconds(-1), .fail = jobFails});
        const int job = m_server->jobs().enqueue(QStringLiteral("extract_archive"));
        m_server->http().addFault("GET", QStringLiteral("/api/archives/{id}/files"), withJob(job));
        run(m_viewModel->loadImages(false));
        ASSERT_EQ(m_viewModel->refreshOnErrorButton(), jobFails);
        // Loading made requests of its own; from here the log holds only what saving sends.
        m_server->http().clearRequestLog();

        // True in both passes: skipping the save is not reported as a failure.
        EXPECT_TRUE(run(m_viewModel->saveReaderData(true)));
        if (jobFails) {
            EXPECT_TRUE(m_server->http().requestLog().isEmpty());
            EXPECT_EQ(m_viewModel->bookmarkProgress(), 0);
        } else {
            EXPECT_FALSE(m_server->http().requestLog().isEmpty());
            EXPECT_EQ(m_viewModel->bookmarkProgress(), m_viewModel->readerContent()->page);
        }
    }
}

TEST_F(ArchivePageLoading, SecondLoadWhileOneRunsReturnsAtOnce)
{
    Tools::Fault slow;
    // Keeps the first load waiting for its page list long enough for the second call to arrive in
    // the middle of it.
    slow.delay = std::chrono::milliseconds(200);
    m_server->http().addFault("GET", QStringLiteral("/api/archives/{id}/files"), slow);
    // Started but not awaited, so it is still under way when the next line calls again.
    auto first = m_viewModel->loadImages(false);
    run(m_viewModel->loadImages(false));
    run(std::move(first));
    EXPECT_FALSE(m_viewModel->refreshOnErrorButton());
    EXPECT_EQ(m_viewModel->archiveImages()->count(), m_archive.pageCount);
    // A single request proves that the second call did not load for itself, and the full page
    // count that it did not disturb the first.
    EXPECT_EQ(requestsTo("GET", QStringLiteral("/api/archives/") + m_archive.id + QStringLiteral("/files")), 1);
}

TEST_F(ArchivePageLoading, NewerBuildSupersedesOneThatIsStillMeasuring)
{
    run(m_viewModel->loadImages(false));
    // With several pages to measure, the builds overlap, and doubled or mixed spreads would show
    // in the size and order checked below.
    ASSERT_GT(m_archive.pageCount, 2);
    // The strip measures every page through the server, so the first build is still under way when the second
    // starts; the reader must end with one build's spreads, not both.
    m_viewModel->setUseVerticalReader(true);
    auto first = m_viewModel->createImageSets();
    auto second = m_viewModel->createImageSets();
    // The newer build is awaited first and the older one after it, so anything the older one still
    // writes late is seen by the checks.
    run(std::move(second));
    run(std::move(first));
    const auto &spreads = m_viewModel->archiveImagesReader()->items();
    ASSERT_EQ(spreads.size(), m_archive.pageCount);
    for (int i = 0; i < spreads.size(); ++i) {
        // Spreads count from 0 without gaps, which a second build added behind the first would
        // break.
        EXPECT_EQ(spreads[i].page, i);
        EXPECT_GT(spreads[i].width, 0.0);
        // A page measured with no width could give an infinite or undefined height, so being above
        // zero is not enough.
        EXPECT_TRUE(std::isfinite(spreads[i].height) && spreads[i].height > 0.0) << spreads[i].height;
    }
    // The overtaken build must not leave the busy flag set, nor the newer one rely on it to clear
    // the flag.
    EXPECT_FALSE(m_viewModel->loadingImages());
}

TEST_F(ArchivePageLoading, MovingInTheGroupLoadsTheNeighbour)
{
    const auto library = m_server->library().archives();
    // A group of three is the smallest with a member that has a neighbour on both sides.
    ASSERT_GE(library.size(), 3);
    QList<Shared::Models::Main::Archive> group;
    for (int i = 0; i < 3; ++i) {
        Shared::Models::Main::Archive member;
        member.arcid = library[i].id;
        group << member;
    }
    m_viewModel->setGroup(group);
    // The argument is the step: 1 goes to the next member and -1 to the one before. The group was
    // set without naming a position, so the tab finds its own place by its archive's id.
    run(m_viewModel->prevNextArchive(1));
    EXPECT_EQ(m_viewModel->archiveId(), library[1].id);
    EXPECT_EQ(m_viewModel->title(), library[1].title);
    EXPECT_EQ(m_viewModel->archiveImages()->count(), library[1].pageCount);
    EXPECT_TRUE(m_viewModel->canGoNext());
    EXPECT_TRUE(m_viewModel->canGoPrev());

    run(m_viewModel->prevNextArchive(-1));
    EXPECT_EQ(m_viewModel->archiveId(), library[0].id);
    EXPECT_FALSE(m_viewModel->canGoPrev());
    // There is nothing before the first member, so the tab stays where it is instead of wrapping
    // round to the last.
    run(m_viewModel->prevNextArchive(-1));
    EXPECT_EQ(m_viewModel->archiveId(), library[0].id);

    // Another archive drops the group.
    Shared::Models::Main::Archive other;
    other.arcid = library[2].id;
    // The archive opened here was the group's third member, yet the group is dropped: only
    // prevNextArchive() moves inside it.
    run(m_viewModel->openArchive(other));
    EXPECT_TRUE(m_viewModel->group().isEmpty());
    EXPECT_FALSE(m_viewModel->canGoNext());
    EXPECT_EQ(m_viewModel->archiveImages()->count(), library[2].pageCount);
    EXPECT_EQ(m_viewModel->archiveImages()->items().first().id, library[2].id);
}

TEST_F(ArchivePageLoading, NeighbourFlagsNotifyOnlyWhenTheyMove)
{
    const auto library = m_server->library().archives();
    ASSERT_GE(library.size(), 3);
    QList<Shared::Models::Main::Archive> group;
    for (int i = 0; i < 3; ++i) {
        Shared::Models::Main::Archive member;
        member.arcid = library[i].id;
        group << member;
    }
    auto *vm = m_viewModel.get();
    // Both spies are in place before the group is set, so the first step's change is counted too.
    QSignalSpy next(vm, &ArchivePageViewModel::canGoNextChanged);
    QSignalSpy prev(vm, &ArchivePageViewModel::canGoPrevChanged);
    struct Step
    {
        const char *name;
        std::function<void()> act;
        QString current;
        bool canGoNext;
        bool canGoPrev;
        // Running totals over all the steps, not signals per step, because the spies are not
        // cleared in between.
        int nextSignals; // so far
        int prevSignals;
    };
    // On the first member only "next" turns on (1, 0), and in the middle only "previous" (1, 1).
    // On the last "next" turns off (2, 1), and stepping past it changes nothing. Dropping the
    // group turns "previous" off (2, 2), while "next" was off already and stays silent.
    const std::vector<Step> steps{
        {"group set on its first member", [&] { vm->setGroup(group); }, library[0].id, true, false, 1, 0},
        {"to the middle", [&] { run(vm->prevNextArchive(1)); }, library[1].id, true, true, 1, 1},
        {"to the last", [&] { run(vm->prevNextArchive(1)); }, library[2].id, false, true, 2, 1},
        {"past the last: nothing", [&] { run(vm->prevNextArchive(1)); }, library[2].id, false, true, 2, 1},
        {"another archive drops the group", [&] { run(vm->openArchive(group[1])); }, library[1].id, false, false, 2,
         2},
        {"and another", [&] { run(vm->openArchive(group[0])); }, library[0].id, false, false, 2, 2},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(vm->archiveId(), step.current);
        EXPECT_EQ(vm->canGoNext(), step.canGoNext);
        EXPECT_EQ(vm->canGoPrev(), step.canGoPrev);
        EXPECT_EQ(next.count(), step.nextSignals);
        EXPECT_EQ(prev.count(), step.prevSignals);
    }
}

TEST_F(ArchivePageLoading, AFailingReloadGivesTheTabItsControlsBack)
{
    auto dispatcher = std::make_shared<FailingDispatcher>();
    // A view model of its own, because the dispatcher is fixed when it is built. It is declared
    // after the dispatcher and so destroyed before it.
    ArchivePageViewModel vm(m_settings, m_service, dispatcher, m_api, nullptr, m_tabs, m_images);
    Shared::Models::Main::Archive shown;
    shown.arcid = m_archive.id;
    vm.setArchive(shown);
    // Turned on by hand, so that the check after the failure shows the controls given back and not
    // merely left at their starting value.
    vm.setControlsEnabled(true);

    // The dispatcher's exception has to come out of the reload itself; swallowing it would hide
    // the failure from the caller.
    EXPECT_THROW(run(vm.reload(false)), std::runtime_error);
    EXPECT_TRUE(vm.controlsEnabled());
    EXPECT_FALSE(vm.loadingImages());

    // Neither busy flag is left set: the next reload runs in full.
    dispatcher->failing = false;
    // A loading flag left set would make this call return at once, as a second load does while one
    // runs, and the page counts below would stay at 0.
    run(vm.reload(false));
    EXPECT_EQ(vm.archiveImages()->count(), m_archive.pageCount);
    EXPECT_EQ(vm.archiveImagesReader()->count(), m_archive.pageCount);
    EXPECT_TRUE(vm.controlsEnabled());
}

TEST_F(ArchivePageLoading, BookmarkComesFromTheCurrentProfile)
{
    const auto library = m_server->library().archives();
    auto mark = std::make_shared<Shared::Models::BookmarkedArchive>(library[1].id, 3, 40);
    m_profile->setBookmarks({mark});
    Shared::Models::Main::Archive second;
    second.arcid = library[1].id;
    // Setting the archive looks the bookmark up by id; nothing is loaded from the server in this
    // test.
    m_viewModel->setArchive(second);
    EXPECT_TRUE(m_viewModel->bookmarked());
    // Compares pointers: the tab holds the profile's own bookmark object and not a copy.
    EXPECT_EQ(m_viewModel->bookmarkedArchive(), mark);
    EXPECT_EQ(m_viewModel->bookmarkProgress(), 3);
    // No page list was loaded, so the 40 comes from the bookmark.
    EXPECT_EQ(m_viewModel->pages(), 40);

    // Removed in another tab: looking again drops it.
    m_profile->setBookmarks({});
    // Started after the bookmark was found, so it counts only the change back to none.
    QSignalSpy bookmarked(m_viewModel.get(), &ArchivePageViewModel::bookmarkedChanged);
    m_viewModel->reloadBookmarkedObject();
    EXPECT_FALSE(m_viewModel->bookmarked());
    EXPECT_EQ(bookmarked.count(), 1);
}

TEST_F(ArchivePageLoading, OverviewFillsOnePageAtATimeThroughTheDispatcher)
{
    auto queued = std::make_shared<QueuedDispatcherService>();
    ArchivePageViewModel vm(m_settings, m_service, queued, m_api, nullptr, m_tabs, m_images);
    // Aborts the run if an insertion's signals do not match the rows, which matters as the model
    // is read while it fills.
    QAbstractItemModelTester tester(vm.archiveImages(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Shared::Models::Main::Archive shown;
    shown.arcid = m_archive.id;
    vm.setArchive(shown);
    QList<int> inserted;
    QObject::connect(vm.archiveImages(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex &, int first, int last) {
                         // First and last row are the same, so each signal stands for a single
                         // page.
                         EXPECT_EQ(first, last);
                         // The row is in the model by the time rowsInserted is raised, so its page
                         // can be read here.
                         inserted << vm.archiveImages()->items().at(first).page;
                     });
    run(vm.loadImages(false));
    QList<int> expected;
    for (int page = 1; page <= m_archive.pageCount; ++page)
        expected << page;
    // Comparing whole lists checks the order and the number of pages together.
    EXPECT_EQ(inserted, expected);
    // One dispatcher trip for each page, and no others in this load.
    EXPECT_EQ(queued->posted, m_archive.pageCount);
}

TEST_F(ArchivePageLoading, ViewModelGoneDuringItsLoadIsLeftAlone)
{
    auto queued = std::make_shared<QueuedDispatcherService>();
    // The first pass destroys the view model while its requests are still out, the second after
    // rows have begun to arrive.
    for (bool duringFill : {false, true}) {
        SCOPED_TRACE(duringFill);
        auto vm = std::make_unique<ArchivePageViewModel>(m_settings, m_service, queued, m_api, nullptr, m_tabs,
                                                         m_images);
        Shared::Models::Main::Archive shown;
        shown.arcid = m_archive.id;
        vm->setArchive(shown);
        QCoro::Task<> loading = vm->reload(false);
        if (duringFill) {
            // The queued connection runs the reset from the event loop, not inside the signal of a
            // model that belongs to the object being destroyed. With the view model as context,
            // calls still queued when it goes are dropped with it.
            QObject::connect(vm->archiveImages(), &QAbstractItemModel::rowsInserted, vm.get(),
                             [&vm] { vm.reset(); }, Qt::QueuedConnection);
        } else {
            vm.reset();
        }
        // The load outlives its view model and must still come to an end, without reaching into it
        // and without throwing.
        run(std::move(loading));
        // In the second pass this proves that the queued reset really ran before the load ended;
        // otherwise nothing would have been tested.
        EXPECT_EQ(vm, nullptr);
    }
}

} // namespace
} // namespace Tavrel::Testing
