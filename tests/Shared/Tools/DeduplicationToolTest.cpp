#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/ServiceCollection.h"
#include "Shared/Tools/DeduplicationTool.h"
#include "Shared/ViewModels/Tools/DeduplicatorToolViewModel.h"

#include "tests/Support/Async.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using namespace Tavrel::Shared;
using Tavrel::Testing::runTask;
using Tools::DeduplicationParameters;
using Tools::DeduplicationTool;
using Tools::DeduplicatorStatus;
using ViewModels::Tools::DeduplicatorToolViewModel;

namespace {

// The desktop adds its image processing to the container; nothing here decodes a picture.
class NoImageProcessing : public Services::ImageProcessingService
{
public:
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<QImage> byteToBitmap(QByteArray bytes, QSize decodeSize) override
    {
        co_return decode(bytes, decodeSize);
    }
};

// A tool that walks through the finder's steps, to show what its reports do to the page.
class SteppingTool
    : public Tools::Tool<DeduplicatorStatus, DeduplicationParameters, QList<Models::Main::ArchiveHit>, QStringList>
{
public:
    QCoro::Task<Result> run(Params params, int threads, ProgressSink progress) override
    {
        report(progress, DeduplicatorStatus::Comparing, params.maxItems, 3, threads, 1, 1h + 2min + 3s);
        report(progress, DeduplicatorStatus::Completed);
        co_return Result{true, {{QStringLiteral("a"), QStringLiteral("b")}}, {}};
    }
};

std::unique_ptr<DeduplicatorToolViewModel> makePage()
{
    return std::make_unique<DeduplicatorToolViewModel>(nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

TEST(DeduplicationToolTest, TheContainerBuildsOneForTheWholeRun)
{
    Services::Service::buildServices([](Services::ServiceCollection &services) {
        services.addSingleton<Services::ImageProcessingService>(std::make_shared<NoImageProcessing>());
    });
    // Left built, the container would leak into the next test of this process even after a failed check.
    const std::unique_ptr<void, void (*)(void *)> reset(reinterpret_cast<void *>(1),
                                                          [](void *) { Services::Service::resetForTesting(); });
    const auto tool = Services::Service::resolve<DeduplicationTool>();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool, Services::Service::resolve<DeduplicationTool>());
}

// Reports go straight into a page's reporter; a count left out keeps what the page shows.
TEST(DeduplicationToolTest, ReportsThroughTheBaseMoveThePageAndKeepWhatTheyLeaveOut)
{
    const auto page = makePage();
    DeduplicationParameters params;
    params.maxItems = 10;
    SteppingTool tool;
    const auto result = runTask(tool.run(params, 4, page->progressReporter()));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.result.size(), 1);
    EXPECT_EQ(page->toolStatus(), DeduplicatorStatus::Completed);
    EXPECT_EQ(page->maxProgress(), 10);
    EXPECT_EQ(page->currentProgress(), 3);
    EXPECT_EQ(page->maxSteps(), 4);
    EXPECT_EQ(page->currentStep(), 1);
    // Nothing left to wait for once the run is over.
    EXPECT_EQ(page->estimatedTime(), QString());

    // Nobody watching is allowed.
    EXPECT_TRUE(runTask(tool.run(params, 1, {})).success);
}

// The finder does not compare in this version: a run must not pass for "no duplicates".
TEST(DeduplicationToolTest, ARunOfTheFinderSaysItDidNotCompare)
{
    const auto page = makePage();
    page->setToolStatus(DeduplicatorStatus::Comparing);
    DeduplicationTool tool(nullptr, nullptr);
    for (const auto &sink : {page->progressReporter(), DeduplicationTool::ProgressSink()}) {
        const auto result = runTask(tool.run({}, 2, sink));
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.result.isEmpty());
        ASSERT_EQ(result.texts.size(), 1);
        EXPECT_FALSE(result.texts.front().isEmpty());
    }
    EXPECT_EQ(page->toolStatus(), DeduplicatorStatus::Ready);
}
