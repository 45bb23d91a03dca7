/*
 * Pins down how a tool's view model turns progress reports into property values and change
 * signals, using the duplicate finder as the concrete tool. A report goes in directly through
 * report() or through the function from progressReporter(), which may be called on another thread
 * and is applied once the view model's own event loop runs. Counts of -1 leave the current value
 * alone, and a signal fires only for a property whose value really changed. The parameterised
 * cases share one starting state and compare both the values and the exact set of signals; the
 * other tests cover setters, threading, lifetime and the list of found pairs.
 */
#include "Shared/Tools/DeduplicatorStatus.h"
#include "Shared/Tools/ToolProgress.h"
#include "Shared/ViewModels/Tools/DeduplicatorToolViewModel.h"

#include "tests/Support/Async.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

using namespace std::chrono_literals;
using Tavrel::Testing::spinUntil;
using Tavrel::Shared::Tools::DeduplicatorStatus;
using Tavrel::Shared::ViewModels::Tools::DeduplicatorToolViewModel;
using Tavrel::Shared::ViewModels::Tools::ToolViewModelBase;
using Progress = Tavrel::Shared::Tools::ToolProgress<DeduplicatorStatus>;

namespace {

// The shells need none of their services to show progress.
std::unique_ptr<DeduplicatorToolViewModel> makeTool()
{
    return std::make_unique<DeduplicatorToolViewModel>(nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Every NOTIFY signal of the progress surface, counted by name.
class ProgressSpies
{
public:
    // Counting starts at construction, so changes made to the view model earlier are not seen.
    // Create this after the setup and before the call under test.
    explicit ProgressSpies(ToolViewModelBase *vm)
    {
        // The signal parameter is auto so that signals with different signatures can go through
        // one helper. The spies sit behind pointers because a QSignalSpy cannot be copied into the
        // map.
        const auto add = [&](const char *name, auto signal) {
            m_spies.emplace(name, std::make_unique<QSignalSpy>(vm, signal));
        };
        add("toolStatus", &ToolViewModelBase::toolStatusChanged);
        add("toolStatusMessage", &ToolViewModelBase::toolStatusMessageChanged);
        add("maxProgress", &ToolViewModelBase::maxProgressChanged);
        add("currentProgress", &ToolViewModelBase::currentProgressChanged);
        add("indeterminate", &ToolViewModelBase::indeterminateChanged);
        add("maxSteps", &ToolViewModelBase::maxStepsChanged);
        add("currentStep", &ToolViewModelBase::currentStepChanged);
        add("currentStepPlusOne", &ToolViewModelBase::currentStepPlusOneChanged);
        add("estimatedTime", &ToolViewModelBase::estimatedTimeChanged);
        add("threads", &ToolViewModelBase::threadsChanged);
    }

    // The names of the signals that fired, each with how often.
    [[nodiscard]] std::map<std::string, int> fired() const
    {
        // Signals that did not fire are left out, so an empty map means silence, and comparing
        // with an expected map catches both a missing signal and an extra one.
        std::map<std::string, int> result;
        for (const auto &[name, spy] : m_spies)
            if (spy->count() > 0)
                result.emplace(name, static_cast<int>(spy->count()));
        return result;
    }

    void clear()
    {
        for (auto &[name, spy] : m_spies)
            spy->clear();
    }

private:
    std::map<std::string, std::unique_ptr<QSignalSpy>> m_spies;
};

} // namespace

TEST(ToolViewModelTest, TheDuplicateFinderStartsReadyWithItsDefaults)
{
    const auto vm = makeTool();
    EXPECT_EQ(vm->toolStatus(), DeduplicatorStatus::Ready);
    EXPECT_EQ(vm->toolStatusMessage(), QStringLiteral("Ready"));
    EXPECT_EQ(vm->maxProgress(), 0);
    EXPECT_EQ(vm->currentProgress(), 0);
    // A maximum of 0 means there is no total to measure against, so progress starts out
    // indeterminate.
    EXPECT_TRUE(vm->indeterminate());
    EXPECT_EQ(vm->maxSteps(), 0);
    EXPECT_EQ(vm->currentStep(), 0);
    // The step counts from zero, and this companion value counts from one: step 0 reads as 1.
    EXPECT_EQ(vm->currentStepPlusOne(), 1);
    EXPECT_EQ(vm->estimatedTime(), QString());
    // Only the lower bound is checked, so the test does not depend on the exact default.
    EXPECT_GE(vm->threads(), 1);
    EXPECT_EQ(vm->maxItems(), 30);
    EXPECT_EQ(vm->pixelThreshold(), 20);
    EXPECT_EQ(vm->delay(), 8);
    EXPECT_DOUBLE_EQ(vm->percentDifference(), 0.1);
    EXPECT_EQ(vm->thumbnailSize(), 25);
    EXPECT_EQ(vm->hits().rowCount(), 0);
    EXPECT_EQ(vm->archives().rowCount(), 0);
}

// One report together with the state and the signals expected after it. The cases are
// brace-initialised by position, so the field order must match the table below.
struct ReportCase
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char *name;
    // Its values are, in order, status, maximum, current, maximum steps, current step and time
    // left.
    Progress report;
    int maxProgress;
    int progress;
    int maxSteps;
    int step;
    // Empty when no estimate is to be shown.
    QString estimate;
    // Holds only signals that must fire; one that is not listed must stay silent.
    std::map<std::string, int> fired;
};

class ToolReportTest : public ::testing::TestWithParam<ReportCase>
{
};

// Each case starts from the same state: comparing, 5 of 10, step 2 of 4, no estimate.
TEST_P(ToolReportTest, AReportChangesWhatItCarriesAndNotifiesOnlyThat)
{
    const ReportCase &c = GetParam();
    const auto vm = makeTool();
    // Sets the common starting state before the spies exist, so its own signals are not counted.
    // The maximum of 10 also ends the indeterminate state, which is why a later maximum of 0 has a
    // change to report.
    vm->report({DeduplicatorStatus::Comparing, 10, 5, 4, 2, 0ms});
    ProgressSpies spies(vm.get());

    vm->report(c.report);

    EXPECT_EQ(vm->toolStatus(), c.report.status);
    EXPECT_EQ(vm->maxProgress(), c.maxProgress);
    EXPECT_EQ(vm->currentProgress(), c.progress);
    EXPECT_EQ(vm->maxSteps(), c.maxSteps);
    EXPECT_EQ(vm->currentStep(), c.step);
    EXPECT_EQ(vm->currentStepPlusOne(), c.step + 1);
    EXPECT_EQ(vm->estimatedTime(), c.estimate);
    EXPECT_EQ(spies.fired(), c.fired);
}

// Traced from the starting state: StepsUnknown moves 10 to 20 and 5 to 7, while its -1 steps stay
// 4 and 2. In NextStep a 0 is a real value, so current drops from 5 to 0. In BackToUncounted a
// maximum of 0 also flips indeterminate. For time, 25h 4s 900ms gives 25:00:04, as hours do not
// wrap into days and the fraction is dropped; 1ms is above zero and so shows 00:00:00, while zero
// and -5s show nothing.
INSTANTIATE_TEST_SUITE_P(
    Reports, ToolReportTest,
    ::testing::Values(
        ReportCase{"Same", {DeduplicatorStatus::Comparing, 10, 5, 4, 2, 0ms}, 10, 5, 4, 2, {}, {}},
        ReportCase{"StepsUnknown",
                   {DeduplicatorStatus::Completed, 20, 7, -1, -1, 0ms},
                   20, 7, 4, 2, {},
                   {{"toolStatus", 1}, {"toolStatusMessage", 1}, {"maxProgress", 1}, {"currentProgress", 1}}},
        ReportCase{"NothingCounted",
                   {DeduplicatorStatus::Comparing, -1, -1, -1, -1, 0ms}, 10, 5, 4, 2, {}, {}},
        ReportCase{"NextStep",
                   {DeduplicatorStatus::Comparing, -1, 0, -1, 3, 0ms},
                   10, 0, 4, 3, {},
                   {{"currentProgress", 1}, {"currentStep", 1}, {"currentStepPlusOne", 1}}},
        ReportCase{"BackToUncounted",
                   {DeduplicatorStatus::Comparing, 0, -1, -1, -1, 0ms},
                   0, 5, 4, 2, {},
                   {{"maxProgress", 1}, {"indeterminate", 1}}},
        ReportCase{"HoursMinutesSeconds",
                   {DeduplicatorStatus::Comparing, -1, -1, -1, -1, 1h + 2min + 3s},
                   10, 5, 4, 2, QStringLiteral("01:02:03"),
                   {{"estimatedTime", 1}}},
        ReportCase{"PastADay",
                   {DeduplicatorStatus::Comparing, -1, -1, -1, -1, 25h + 4s + 900ms},
                   10, 5, 4, 2, QStringLiteral("25:00:04"),
                   {{"estimatedTime", 1}}},
        ReportCase{"UnderASecond",
                   {DeduplicatorStatus::Comparing, -1, -1, -1, -1, 1ms},
                   10, 5, 4, 2, QStringLiteral("00:00:00"),
                   {{"estimatedTime", 1}}},
        ReportCase{"NegativeTime",
                   {DeduplicatorStatus::Comparing, -1, -1, -1, -1, -5s}, 10, 5, 4, 2, {}, {}}),
    [](const ::testing::TestParamInfo<ReportCase> &param) { return std::string(param.param.name); });

TEST(ToolViewModelTest, AnEstimateClearsWhenTheTimeRunsOut)
{
    const auto vm = makeTool();
    // 90 seconds read as one minute and thirty; the -1 counts leave the progress untouched.
    vm->report({DeduplicatorStatus::Comparing, -1, -1, -1, -1, 90s});
    EXPECT_EQ(vm->estimatedTime(), QStringLiteral("00:01:30"));
    QSignalSpy spy(vm.get(), &ToolViewModelBase::estimatedTimeChanged);
    // A time of zero withdraws the estimate instead of showing 00:00:00, and that counts as one
    // change.
    vm->report({DeduplicatorStatus::Comparing, -1, -1, -1, -1, 0ms});
    EXPECT_EQ(vm->estimatedTime(), QString());
    EXPECT_EQ(spy.count(), 1);
}

TEST(ToolViewModelTest, SettersKeepTheValueForMinusOneAndNotifyOnlyOnChange)
{
    const auto vm = makeTool();
    // Set before the spies are made, so that setting 8 again below is a repeat and must be silent.
    vm->setMaxProgress(8);
    ProgressSpies spies(vm.get());
    vm->setMaxProgress(-1);
    vm->setMaxProgress(8);
    vm->setCurrentProgress(-1);
    vm->setMaxSteps(-1);
    vm->setCurrentStep(-1);
    // Ready is already the starting status, so this is a repeat as well, as is the thread count
    // after it.
    vm->setToolStatus(DeduplicatorStatus::Ready);
    vm->setThreads(vm->threads());
    EXPECT_EQ(vm->maxProgress(), 8);
    EXPECT_TRUE(spies.fired().empty());

    // A thread count below one would stall a run.
    vm->setThreads(0);
    // The floor is one, whatever count the view model started with.
    EXPECT_EQ(vm->threads(), 1);
}

TEST(ToolViewModelTest, TheStatusMessageFollowsTheStatus)
{
    const auto vm = makeTool();
    QSignalSpy spy(vm.get(), &ToolViewModelBase::toolStatusMessageChanged);
    vm->setToolStatus(DeduplicatorStatus::PreloadAndDecode);
    // The message is the enumerator's own name, so renaming a status changes the text shown.
    EXPECT_EQ(vm->toolStatusMessage(), QStringLiteral("PreloadAndDecode"));
    // Read through the meta-object, the status arrives as its number. Reordering the enumerators
    // would break this check.
    EXPECT_EQ(vm->property("toolStatus").toInt(), 1);
    EXPECT_EQ(spy.count(), 1);
}

TEST(ToolViewModelTest, ReportsFromAWorkerArriveOnTheViewModelsThreadInOrder)
{
    const auto vm = makeTool();
    // The worker takes its own copy of this function and never touches the view model itself.
    const auto reporter = vm->progressReporter();
    QThread *uiThread = QThread::currentThread();
    QList<int> seen;
    bool onUiThread = true;
    QObject::connect(vm.get(), &ToolViewModelBase::currentProgressChanged, vm.get(), [&] {
        onUiThread = onUiThread && QThread::currentThread() == uiThread;
        seen.append(vm->currentProgress());
    });

    std::unique_ptr<QThread> worker(QThread::create([reporter] {
        // Progress starts at 0 and each report raises it by one, so every report is a real change
        // and fires the signal exactly once.
        for (int i = 1; i <= 50; ++i)
            reporter({DeduplicatorStatus::Comparing, 50, i, 1, 0, 0ms});
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(10s));
    // The blocking wait above runs no events, so the reports are applied while this spins.
    ASSERT_TRUE(spinUntil([&] { return vm->currentProgress() == 50; }));

    QList<int> expected;
    for (int i = 1; i <= 50; ++i)
        expected.append(i);
    // Comparing the whole list from 1 to 50 catches a report that was lost, repeated or out of
    // order, which the final value alone would not.
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(onUiThread);
}

TEST(ToolViewModelTest, AReporterOutlivingItsViewModelDropsItsReports)
{
    auto vm = makeTool();
    const auto reporter = vm->progressReporter();
    std::unique_ptr<QThread> worker(QThread::create([reporter] {
        reporter({DeduplicatorStatus::Comparing, 5, 1, 1, 0, 0ms});
    }));
    worker->start();
    // The worker has finished but no event loop has run here, so its report has been sent and not
    // yet applied.
    ASSERT_TRUE(worker->wait(10s));
    // The queued report is still pending when the view model goes.
    vm.reset();
    // Covers the other order of events: this report is made when the view model is already gone.
    reporter({DeduplicatorStatus::Comparing, 5, 2, 1, 0, 0ms});
    // Gives any report still queued the chance to run. Getting past this point without a crash is
    // the whole check.
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST(ToolViewModelTest, AProgressRecordReadsAsItsSixValues)
{
    const Progress progress{DeduplicatorStatus::Comparing, 10, 3, 4, 1, 5s};
    // The time is written in milliseconds, so 5s ends the text as 5000.
    EXPECT_EQ(progress.toString(), QStringLiteral("Comparing-10-3-4-1-5000"));
}

TEST(ToolViewModelTest, TheFoundPairsPassTheModelTester)
{
    const auto vm = makeTool();
    QAbstractItemModelTester tester(&vm->hits(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    vm->hits().append({QStringLiteral("a"), QStringLiteral("b")});
    vm->hits().append({QStringLiteral("c"), QStringLiteral("d")});
    // A pair is the same whichever way round.
    EXPECT_TRUE(vm->hits().remove({QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(vm->hits().count(), 1);
    // The first pair was removed, so the second has moved to the front.
    EXPECT_EQ(vm->hits().records().front().left, QStringLiteral("c"));
    vm->hits().clear();
    EXPECT_EQ(vm->hits().count(), 0);
}
