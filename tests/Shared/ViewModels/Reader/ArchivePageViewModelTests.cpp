/*
 * Drives the archive reader's view model through its public setters and its asynchronous spread
 * build, then compares the resulting state and the number of change signals with expected values.
 * The fixture puts page paths, page sizes and a page count in place; a build turns them into
 * spreads, and choosing an index shows one of them and moves the page counter. That order matters,
 * because an index has no effect until spreads exist. Signal spies are created just before the
 * steps they count, so that setup signals stay out of the totals. The last test checks the two
 * list models by themselves.
 */
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/StubDispatcherService.h"
#include "Shared/Services/StubFilesService.h"
#include "Shared/ViewModels/ArchivePageViewModel.h"
#include "tests/Support/Async.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tavrel::Shared::Models::Main::Archive;
using Tavrel::Shared::ViewModels::ArchivePageViewModel;
using Tavrel::Shared::ViewModels::ImagePageSet;
using Tavrel::Shared::ViewModels::ReaderImageSet;
using Tavrel::Testing::runTask;

// Stands in for the image decoder and gives back a null image, so a usable page size has to come
// from the size cache that the fixture fills.
class NoDecoding : public Tavrel::Shared::Services::ImageProcessingService
{
public:
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<QImage> byteToBitmap(QByteArray, QSize) override { co_return QImage(); }
};

// Fields other than the id keep their defaults, so a test that depends on the record's page count
// sets it itself.
Archive archiveWithId(const QString &id)
{
    Archive archive;
    archive.arcid = id;
    return archive;
}

// A view model over a page list put in place by the test, with page sizes known in advance, so the spreads
// come from the builder without a server.
class ReaderViewModel : public testing::Test
{
protected:
    // The images service is kept in the fixture as well as handed to the view model, because
    // fill() must write to the same size cache that the build reads. The null arguments limit
    // these tests to paths that work without those collaborators.
    void SetUp() override
    {
        m_images = std::make_shared<Tavrel::Shared::Services::ImagesService>(
            std::make_shared<Tavrel::Shared::Services::StubFilesService>(), std::make_shared<NoDecoding>());
        m_viewModel = std::make_unique<ArchivePageViewModel>(
            nullptr, nullptr, std::make_shared<Tavrel::Shared::Services::StubDispatcherService>(), nullptr, nullptr,
            nullptr, m_images);
        // The id matches the one fill() gives to the pages and the one used by the bookmark test.
        m_viewModel->setArchive(archiveWithId(QStringLiteral("a")));
    }

    // This string is both the cache key and the page's image path. The two must be identical, or
    // the build would not find the size.
    static QString path(int i) { return QStringLiteral("/p/%1.jpg").arg(i); }

    // Paths count from 0 while page numbers count from 1: two sizes give /p/0.jpg as page 1 and
    // /p/1.jpg as page 2, followed by a page count of 2. Pages are appended to the list, so a
    // second call in one test would add to the earlier pages instead of replacing them.
    void fill(const std::vector<QSize> &sizes)
    {
        for (int i = 0; i < int(sizes.size()); ++i) {
            m_images->sizeCache().insert(path(i), sizes[size_t(i)]);
            m_viewModel->archiveImages()->append(ImagePageSet{QStringLiteral("a"), path(i), i + 1});
        }
        // The count is set separately from the list; the page counter stays at 0 until the view
        // model has pages.
        m_viewModel->setPages(int(sizes.size()));
    }

    std::shared_ptr<Tavrel::Shared::Services::ImagesService> m_images;
    // Declared after the images service, so it is destroyed first, while the fixture still holds
    // that service.
    std::unique_ptr<ArchivePageViewModel> m_viewModel;
};

const QSize tall{1000, 1400};
// Wider than high, so in two-page mode it takes a spread of its own, which also shifts the pairing
// of the pages after it.
const QSize wide{2000, 1400};

// The counter shows the highest page number in the spread. Spread 3 holds zero-based pages 4 and 5
// and reads 6; spread 4 holds page 6 alone and reads 7, where 4 times 2 would give 8.
TEST_F(ReaderViewModel, PageCounterShowsTheSpreadsOwnLastPage)
{
    // Spreads {0}, {1,2}, {3}, {4,5}, {6}: a single page between pairs puts "index times two" off by one.
    fill({tall, tall, tall, wide, tall, tall, tall});
    m_viewModel->setTwoPages(true);
    runTask(m_viewModel->createImageSets());
    // Stops the test here if the build differs, since the indices below are meaningful only for
    // exactly five spreads.
    ASSERT_EQ(m_viewModel->archiveImagesReader()->count(), 5);

    QSignalSpy progress(m_viewModel.get(), &ArchivePageViewModel::readerProgressChanged);
    // Each step moves the page shown (spread 0 already counts as page 1 before it is chosen).
    const std::vector<std::pair<int, int>> expected{{1, 3}, {0, 1}, {2, 4}, {3, 6}, {4, 7}};
    for (const auto &[index, shown] : expected) {
        m_viewModel->setReaderIndex(index);
        EXPECT_EQ(m_viewModel->readerIndex(), index);
        EXPECT_EQ(m_viewModel->readerProgress(), shown) << "spread " << index;
    }
    EXPECT_EQ(progress.count(), int(expected.size()));

    // Outside the spreads nothing moves.
    for (int outside : {-1, 5, 100}) {
        // The previous loop left spread 4 chosen. The values -1 and 5 sit just outside the two
        // ends; -1 also shows that a bad index is ignored and not moved to the nearest valid one,
        // which would be 0.
        m_viewModel->setReaderIndex(outside);
        EXPECT_EQ(m_viewModel->readerIndex(), 4);
        EXPECT_EQ(m_viewModel->readerProgress(), 7);
    }
    EXPECT_EQ(progress.count(), int(expected.size()));
}

// The counter has two states before a spread is shown: 0 without pages, and 1 once pages exist.
TEST_F(ReaderViewModel, PageCounterWithoutPagesOrSpread)
{
    EXPECT_EQ(m_viewModel->readerProgress(), 0);
    fill({tall, tall});
    EXPECT_EQ(m_viewModel->readerProgress(), 1);
    // Pages are listed but no build has run, so index 0 has no spread behind it and the content
    // stays empty.
    m_viewModel->setReaderIndex(0);
    EXPECT_FALSE(m_viewModel->readerContent().has_value());
}

// In the vertical strip each page is scaled to the width of the widest one, here 1600. The first
// page doubles from 800 and its height goes from 1200 to 2400; the second already has that width
// and keeps 1000.
TEST_F(ReaderViewModel, StripSpreadsAndLoadingFlag)
{
    fill({{800, 1200}, {1600, 1000}});
    m_viewModel->setUseVerticalReader(true);
    QSignalSpy loading(m_viewModel.get(), &ArchivePageViewModel::loadingImagesChanged);
    runTask(m_viewModel->createImageSets());
    const auto &spreads = m_viewModel->archiveImagesReader()->items();
    ASSERT_EQ(spreads.size(), 2);
    EXPECT_DOUBLE_EQ(spreads[0].height, 2400.0);
    EXPECT_DOUBLE_EQ(spreads[1].height, 1000.0);
    EXPECT_FALSE(m_viewModel->loadingImages());
    // One signal for the flag going on and one for it going off again, so the build was announced
    // even though it has finished by now.
    EXPECT_EQ(loading.count(), 2);
    // For two pages the progress ends at 1 of 1, one less than the page count.
    EXPECT_EQ(m_viewModel->buildMax(), 1);
    EXPECT_EQ(m_viewModel->buildProgress(), 1);
}

// A second build replaces the spreads of the first: four single pages give 4 again, not 8. It also
// drops the shown spread and returns the index to 0, so no old spread stays on display.
TEST_F(ReaderViewModel, RebuildClearsTheShownSpreadAndKeepsOneBuild)
{
    fill({tall, tall, tall, tall});
    runTask(m_viewModel->createImageSets());
    m_viewModel->setReaderIndex(2);
    // Makes sure a spread was shown beforehand; otherwise the empty content after the rebuild
    // would prove nothing.
    ASSERT_TRUE(m_viewModel->readerContent().has_value());
    runTask(m_viewModel->createImageSets());
    EXPECT_FALSE(m_viewModel->readerContent().has_value());
    EXPECT_EQ(m_viewModel->readerIndex(), 0);
    EXPECT_EQ(m_viewModel->archiveImagesReader()->count(), 4);
}

// The view model is disposed before the build starts, so no spread is made although three pages
// are listed.
TEST_F(ReaderViewModel, DisposedBuildStopsAndKeepsWhatItMade)
{
    fill({tall, tall, tall});
    m_viewModel->dispose();
    runTask(m_viewModel->createImageSets());
    EXPECT_EQ(m_viewModel->archiveImagesReader()->count(), 0);
}

TEST_F(ReaderViewModel, DisplaySettersNotifyOnlyOnChangeAndRaiseTheirEvent)
{
    auto *vm = m_viewModel.get();
    // One row per setter. The last two fields tell whether a change also asks for new spreads or
    // for a new zoom; zoomFactor and useAutoplay do neither.
    struct Case
    {
        std::string name;
        std::function<void(bool)> set;
        // A pointer to the signal itself, so one loop can spy on a different signal for each row.
        void (ArchivePageViewModel::*changed)();
        bool rebuilds;
        bool rezooms;
    };
    // Two values per setter: the first differs from the start value, the second repeats it.
    const std::vector<Case> cases{
        {"readRtl", [vm](bool on) { vm->setReadRtl(on); }, &ArchivePageViewModel::readRtlChanged, true, false},
        {"twoPages", [vm](bool on) { vm->setTwoPages(on); }, &ArchivePageViewModel::twoPagesChanged, true, false},
        {"setBuilder", [vm](bool on) { vm->setSetBuilder(!on); }, &ArchivePageViewModel::setBuilderChanged, true,
         false},
        {"useVerticalReader", [vm](bool on) { vm->setUseVerticalReader(on); },
         &ArchivePageViewModel::useVerticalReaderChanged, true, false},
        {"fitToWidth", [vm](bool on) { vm->setFitToWidth(on); }, &ArchivePageViewModel::fitToWidthChanged, false,
         true},
        {"zoomValue", [vm](bool on) { vm->setZoomValue(on ? 150 : 100); }, &ArchivePageViewModel::zoomValueChanged,
         false, true},
        {"fitScaleLimit", [vm](bool on) { vm->setFitScaleLimit(on ? 200 : 100); },
         &ArchivePageViewModel::fitScaleLimitChanged, false, true},
        {"zoomFactor", [vm](bool on) { vm->setZoomFactor(on ? 1.5 : 1.0); }, &ArchivePageViewModel::zoomFactorChanged,
         false, false},
        {"useAutoplay", [vm](bool on) { vm->setUseAutoplay(on); }, &ArchivePageViewModel::useAutoplayChanged, false,
         false},
    };
    // The rows share one view model, so each must leave its setting at the start value. The spies
    // are new in each round and do not see signals from earlier rows. The setBuilder row passes
    // the negated value because that setting starts out on.
    for (const auto &c : cases) {
        QSignalSpy changed(vm, c.changed);
        QSignalSpy rebuild(vm, &ArchivePageViewModel::rebuildReader);
        QSignalSpy zoom(vm, &ArchivePageViewModel::zoomChangedEvent);
        c.set(true);
        c.set(true);
        EXPECT_EQ(changed.count(), 1) << c.name;
        EXPECT_EQ(rebuild.count(), c.rebuilds ? 1 : 0) << c.name;
        EXPECT_EQ(zoom.count(), c.rezooms ? 1 : 0) << c.name;
        // Going back to the start value is a real change and gives the second signal. The rebuild
        // and zoom counts were read before this, so they cover the first change only.
        c.set(false);
        EXPECT_EQ(changed.count(), 2) << c.name;
    }
}

// Showing the reader turns the controls off and hiding it turns them on, while the change signal
// follows the reader flag alone.
TEST_F(ReaderViewModel, ShowingTheReaderTurnsTheTabControlsOff)
{
    auto *vm = m_viewModel.get();
    QSignalSpy shown(vm, &ArchivePageViewModel::showReaderChanged);
    // Each write sets the controls, repeated writes included: a tab whose controls were turned off meanwhile
    // gets them back when the view hides the reader again.
    const std::vector<std::pair<bool, bool>> writes{{true, false}, {false, true}, {true, false}, {true, false}};
    for (const auto &[show, controls] : writes) {
        // Turned off first, so that finding them on afterwards can only come from hiding the
        // reader.
        if (!show)
            vm->setControlsEnabled(false);
        vm->setShowReader(show);
        EXPECT_EQ(vm->showReader(), show);
        EXPECT_EQ(vm->controlsEnabled(), controls);
    }
    // Four writes but three changes, because the last one repeats true.
    EXPECT_EQ(shown.count(), 3);
    vm->setControlsEnabled(true);
    // Another repeated true: the controls go off again, yet the signal count stays at 3.
    vm->setShowReader(true);
    EXPECT_FALSE(vm->controlsEnabled());
    EXPECT_EQ(shown.count(), 3);
}

// The sources have an order: a positive count in the record wins, then a positive total in the
// bookmark, then the page list. With 0, 30 and 5 the result is 30; with 12, 30 and 5 it is 12.
TEST_F(ReaderViewModel, PageCountFromRecordBookmarkOrPageList)
{
    struct Case
    {
        int recordCount;
        std::optional<int> bookmarkTotal; // none: not bookmarked
        int listed;
        int expected;
    };
    const std::vector<Case> cases{
        {12, std::nullopt, 5, 12},
        {12, 30, 5, 12},
        {0, 30, 5, 30},
        // A record and a bookmark that know nothing leave the page list's count.
        {0, 0, 5, 5},
        {0, std::nullopt, 5, 5},
    };
    for (const auto &c : cases) {
        // A new view model for each row, so no bookmark or count carries over. The setters used
        // here need none of the services.
        ArchivePageViewModel vm(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        Archive record = archiveWithId(QStringLiteral("x"));
        record.pagecount = c.recordCount;
        vm.setArchive(record);
        vm.setPages(c.listed);
        if (c.bookmarkTotal)
            vm.setBookmarkedArchive(
                std::make_shared<Tavrel::Shared::Models::BookmarkedArchive>(QStringLiteral("x"), 2, *c.bookmarkTotal));
        EXPECT_EQ(vm.pages(), c.expected) << c.recordCount << " / " << c.bookmarkTotal.value_or(-1);
        // Being bookmarked depends on having a record, not on its total: the row with a total of 0
        // still counts as bookmarked and reports progress 2.
        EXPECT_EQ(vm.bookmarked(), c.bookmarkTotal.has_value());
        EXPECT_EQ(vm.bookmarkProgress(), c.bookmarkTotal ? 2 : 0);
    }
}

// Records are compared by archive id. The second one has the same id with progress 4 instead of 1,
// so it raises no signal and does not replace the first. The page count is notified too, because
// the bookmark's total of 9 feeds it.
TEST_F(ReaderViewModel, BookmarkRecordNotifiesOnlyForAnotherArchive)
{
    auto *vm = m_viewModel.get();
    QSignalSpy bookmarked(vm, &ArchivePageViewModel::bookmarkedChanged);
    QSignalSpy pages(vm, &ArchivePageViewModel::pagesChanged);
    auto mark = std::make_shared<Tavrel::Shared::Models::BookmarkedArchive>(QStringLiteral("a"), 1, 9);
    vm->setBookmarkedArchive(mark);
    vm->setBookmarkedArchive(std::make_shared<Tavrel::Shared::Models::BookmarkedArchive>(QStringLiteral("a"), 4, 9));
    EXPECT_EQ(bookmarked.count(), 1);
    EXPECT_EQ(pages.count(), 1);
    // Compares pointers, which shows that the first record is still the one held.
    EXPECT_EQ(vm->bookmarkedArchive(), mark);
    vm->setBookmarkedArchive(nullptr);
    EXPECT_EQ(bookmarked.count(), 2);
    EXPECT_FALSE(vm->bookmarked());
    // Clearing the bookmark leaves a placeholder record with a total of -1 and not a null pointer,
    // so it can be read without a null check.
    EXPECT_EQ(vm->bookmarkedArchive()->totalPages, -1);
}

// Controls count as enabled when their input is on and the refresh button is off. Downloading is
// true while the download flag is set or the controls are not enabled. That is why the first step,
// which only enables the controls, also moves downloading from true to false.
TEST_F(ReaderViewModel, ControlsAndDownloadingFollowTheirInputs)
{
    auto *vm = m_viewModel.get();
    QSignalSpy controls(vm, &ArchivePageViewModel::controlsEnabledChanged);
    QSignalSpy downloading(vm, &ArchivePageViewModel::downloadingChanged);
    QSignalSpy refresh(vm, &ArchivePageViewModel::refreshOnErrorButtonChanged);
    struct Step
    {
        std::function<void()> act;
        bool controlsEnabled;
        bool isDownloading;
        // Running totals since the spies were created, not signals per step.
        int controlsSignals;
        int downloadingSignals;
    };
    // The derived flags notify when their value moves, not on every write of an input.
    const std::vector<Step> steps{
        {[vm] { vm->setControlsEnabled(true); }, true, false, 1, 1},
        {[vm] { vm->setControlsEnabled(true); }, true, false, 1, 1},
        {[vm] { vm->setDownloadFlag(true); }, true, true, 1, 2},
        {[vm] { vm->setRefreshOnErrorButton(true); }, false, true, 2, 2},
        {[vm] { vm->setDownloadFlag(false); }, false, true, 2, 2},
        {[vm] { vm->setRefreshOnErrorButton(false); }, true, false, 3, 3},
        {[vm] { vm->setRefreshOnErrorButton(false); }, true, false, 3, 3},
    };
    // Each step builds on the state left by the one before, so the rows cannot be reordered.
    // Clearing the download flag in step 4 changes nothing, for example, because the refresh
    // button still keeps the controls off.
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        EXPECT_EQ(vm->controlsEnabled(), steps[i].controlsEnabled) << "step " << i;
        EXPECT_EQ(vm->downloading(), steps[i].isDownloading) << "step " << i;
        EXPECT_EQ(controls.count(), steps[i].controlsSignals) << "step " << i;
        EXPECT_EQ(downloading.count(), steps[i].downloadingSignals) << "step " << i;
    }
    // Three writes of the refresh flag, the last a repeat, give two changes.
    EXPECT_EQ(refresh.count(), 2);
}

// The flags come from the position of the current archive in the group. In a, b, c the middle one
// has both neighbours and the ends have one each; an empty group gives none.
TEST_F(ReaderViewModel, GroupNeighbours)
{
    const auto a = archiveWithId(QStringLiteral("a"));
    const auto b = archiveWithId(QStringLiteral("b"));
    const auto c = archiveWithId(QStringLiteral("c"));
    struct Case
    {
        QList<Archive> group;
        Archive current;
        bool next;
        bool prev;
    };
    const std::vector<Case> cases{
        {{}, a, false, false},
        {{a, b, c}, a, true, false},
        {{a, b, c}, b, true, true},
        {{a, b, c}, c, false, true},
        // Not in the group: "next" leads to its first archive.
        {{b, c}, a, true, false},
    };
    for (const auto &k : cases) {
        // Adds the current archive's id to failure messages, since the checks in this loop carry
        // no text of their own.
        SCOPED_TRACE(k.current.arcid.toStdString());
        ArchivePageViewModel vm(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        vm.setArchive(k.current);
        QSignalSpy next(&vm, &ArchivePageViewModel::canGoNextChanged);
        QSignalSpy prev(&vm, &ArchivePageViewModel::canGoPrevChanged);
        // Both start false: only a flag that becomes true is notified, and a second equal group moves nothing.
        vm.setGroup(k.group);
        vm.setGroup(k.group);
        EXPECT_EQ(vm.canGoNext(), k.next);
        EXPECT_EQ(vm.canGoPrev(), k.prev);
        EXPECT_EQ(next.count(), k.next ? 1 : 0);
        EXPECT_EQ(prev.count(), k.prev ? 1 : 0);
        // No group takes them back, once.
        vm.setGroup({});
        vm.setGroup({});
        // A flag that had become true signals a second time when it falls back. One that stayed
        // false has nothing to report, so its count remains 0.
        EXPECT_EQ(next.count(), k.next ? 2 : 0);
        EXPECT_EQ(prev.count(), k.prev ? 2 : 0);
    }
    // The last member goes nowhere further.
    m_viewModel->setGroup({a, b, c});
    m_viewModel->setArchive(c);
    // A step of 1 from the last of three archives would leave the group, so the current archive
    // stays c.
    runTask(m_viewModel->prevNextArchive(1));
    EXPECT_EQ(m_viewModel->archiveId(), QStringLiteral("c"));
}

// Content and page number are notified separately. Going from spread 0 to spread 2 moves both;
// cutting the page count to 2 moves just the number, from 3 to 2; a rebuild clears the content and
// takes the number back to 1.
TEST_F(ReaderViewModel, PositionNotifiesOnlyWhenItMoves)
{
    auto *vm = m_viewModel.get();
    fill({tall, tall, tall});
    runTask(vm->createImageSets());
    QSignalSpy content(vm, &ArchivePageViewModel::readerContentChanged);
    QSignalSpy progress(vm, &ArchivePageViewModel::readerProgressChanged);
    struct Step
    {
        const char *name;
        std::function<void()> act;
        // Both counts are running totals, and the steps depend on their order. The final rebuild
        // adds nothing because the one before it already left no spread shown and the page at 1.
        int contentSignals;
        int progressSignals;
    };
    const std::vector<Step> steps{
        {"first spread chosen: page 1 was counted already", [vm] { vm->setReaderIndex(0); }, 1, 0},
        {"the same spread again", [vm] { vm->setReaderIndex(0); }, 1, 0},
        {"another spread", [vm] { vm->setReaderIndex(2); }, 2, 1},
        {"the same spread again", [vm] { vm->setReaderIndex(2); }, 2, 1},
        {"a page count that keeps the page", [vm] { vm->setPages(3); }, 2, 1},
        {"a page count that cuts it", [vm] { vm->setPages(2); }, 2, 2},
        {"the spreads rebuilt: back to the start", [vm] { runTask(vm->createImageSets()); }, 3, 3},
        {"rebuilt again with none shown", [vm] { runTask(vm->createImageSets()); }, 3, 3},
    };
    for (const auto &step : steps) {
        step.act();
        EXPECT_EQ(content.count(), step.contentSignals) << step.name;
        EXPECT_EQ(progress.count(), step.progressSignals) << step.name;
    }
    EXPECT_EQ(vm->readerIndex(), 0);
    EXPECT_EQ(vm->readerProgress(), 1);
}

// The testers are attached while the models are empty, so they watch every insertion and clearing
// below. In fatal mode a broken model rule ends the program at once instead of failing a single
// check.
TEST(ReaderListModels, PassTheModelTester)
{
    Tavrel::Shared::ViewModels::ImagePageSetListModel pages;
    Tavrel::Shared::ViewModels::ReaderImageSetListModel spreads;
    QAbstractItemModelTester pagesTester(&pages, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester spreadsTester(&spreads, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy pageCount(&pages, &Tavrel::Shared::ViewModels::ImagePageSetListModel::countChanged);
    for (int i = 1; i <= 3; ++i)
        pages.append(ImagePageSet{QStringLiteral("a"), QStringLiteral("/p/%1").arg(i), i});
    EXPECT_EQ(pages.rowCount(), 3);
    // Rows count from 0 and pages from 1, so row 2 holds page 3.
    EXPECT_EQ(pages.data(pages.index(2), Tavrel::Shared::ViewModels::ImagePageSetListModel::PageRole), 3);
    ReaderImageSet first;
    first.leftImage = QStringLiteral("/p/1");
    ReaderImageSet second;
    second.leftImage = QStringLiteral("/p/2");
    second.rightImage = QStringLiteral("/p/3");
    second.page = 2;
    second.twoPages = true;
    spreads.append({first, second});
    // An empty list adds no row, so the count checked next is still 2.
    spreads.append({});
    EXPECT_EQ(spreads.rowCount(), 2);
    EXPECT_EQ(spreads.data(spreads.index(1), Tavrel::Shared::ViewModels::ReaderImageSetListModel::RightImageRole),
              QStringLiteral("/p/3"));
    EXPECT_TRUE(spreads.roleNames().values().contains("twoPages"));
    pages.clear();
    pages.clear();
    spreads.clear();
    // Three appends and the first clear give four signals; clearing an already empty model gives
    // none.
    EXPECT_EQ(pageCount.count(), 4);
    EXPECT_EQ(spreads.count(), 0);
}

} // namespace
