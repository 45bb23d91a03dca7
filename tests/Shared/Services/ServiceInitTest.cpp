/*
 * Checks how the static Service facade builds its container and runs the start-up steps, with
 * desktop-like fakes laid over the core's stubs. The fakes that take part in the start-up append a
 * step name to the Probe behind g_probe, so a test can compare the order of the steps, and
 * semaphores in that Probe can hold a run at the settings store or at a file read. Since the
 * container is static, the fixture resets Service after each test. Tests of the run itself build
 * the container first, then call initServices, and use capture to turn the end of a task into an
 * Outcome they can poll.
 */
#include "Shared/Extensions/AsyncSemaphore.h"
#include "Shared/Services/IBrannockService.h"
#include "Shared/Services/IDispatcherService.h"
#include "Shared/Services/IEntryPoint.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/EventsService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabsService.h"
#include "Shared/Services/ServiceNotRegisteredError.h"
#include "Shared/Services/ServiceResolutionError.h"
#include "Shared/Services/StubBrannockService.h"
#include "Shared/Services/StubDispatcherService.h"
#include "Shared/Services/StubFilesService.h"
#include "Shared/Services/StubPlatformService.h"
#include "Shared/Services/StubSettingsStorageService.h"
#include "Shared/Services/StubUpdatesService.h"
#include "Shared/Services/UpdatesService.h"
#include "tests/Support/Async.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;

namespace {

// What the start-up did, in order, and the levers a test pulls.
struct Probe
{
    QStringList steps;
    // While set, the settings store's init waits here.
    Extensions::AsyncSemaphore *gate = nullptr;
    // How many settings-store inits fail before one succeeds.
    int settingsFailures = 0;
    // While set, every file read waits here.
    Extensions::AsyncSemaphore *readGate = nullptr;
};

// The container constructs the fakes itself, so they reach the running test's Probe through this
// pointer instead of a constructor argument. They dereference it unchecked, so it must be set
// before anything runs their init or reads a file.
Probe *g_probe = nullptr;

class DesktopLikeDispatcher : public StubDispatcherService
{
public:
    void init() override { g_probe->steps.append(QStringLiteral("dispatcher")); }
};

class DesktopLikePlatform : public StubPlatformService
{
public:
    void init() override { g_probe->steps.append(QStringLiteral("platform")); }
};

// The one step that a test can both hold and make fail, which is what lets the tests catch a run
// halfway.
class DesktopLikeSettingsStore : public StubSettingsStorageService
{
public:
    QCoro::Task<> init() override
    {
        // Recorded before the wait, so a test that holds the gate can already see, and count, that
        // this step was entered.
        g_probe->steps.append(QStringLiteral("settings store"));
        if (g_probe->gate)
            co_await g_probe->gate->acquire();
        // Looked at only after the gate, so a second caller can join the run before it fails. With
        // settingsFailures = 1 the first init lowers it to 0 and throws, and the next init passes.
        if (g_probe->settingsFailures > 0) {
            --g_probe->settingsFailures;
            throw std::runtime_error("damaged settings file");
        }
    }
};

// Adds nothing but the wait in front of a read; the result is still the stub's.
class DesktopLikeFiles : public StubFilesService
{
public:
    QCoro::Task<QString> readFile(QString path) override
    {
        if (g_probe->readGate)
            co_await g_probe->readGate->acquire();
        // The path is a by-value parameter and so lives in the coroutine's frame: it is still
        // intact after the wait and can be moved on to the stub.
        co_return co_await StubFilesService::readFile(std::move(path));
    }
};

// The inherited constructor takes the platform and the settings store, which the registration has
// to name as dependencies.
class DesktopLikeUpdates : public StubUpdatesService
{
public:
    using StubUpdatesService::StubUpdatesService;
    // The stub answers false here, so this answer alone tells a test that the replacement is the
    // one resolved.
    [[nodiscard]] bool canAutoUpdate() const override { return true; }
};

// The core's list has no entry for this service, so it has to be added, not replaced. Without it
// initServices ends in a ServiceNotRegisteredError.
class DesktopLikeImageProcessing : public ImageProcessingService
{
public:
    QCoro::Task<> init() override
    {
        g_probe->steps.append(QStringLiteral("image processing"));
        co_return;
    }
    QCoro::Task<QImage> byteToBitmap(QByteArray bytes, QSize decodeSize) override
    {
        // Decodes on the calling thread without suspending. Because this is a coroutine, an
        // exception from decode reaches the caller through the task when it is awaited.
        co_return decode(bytes, decodeSize);
    }
};

// Has no behaviour: only its identity matters, since a test compares the resolved pointer with the
// one it registered.
class DummyEntryPoint : public IEntryPoint
{
};

// What the desktop start-up does to the core's list: five replacements, then two additions.
void configureLikeTheDesktop(ServiceCollection &services, const std::shared_ptr<IEntryPoint> &entry)
{
    // A replacement takes over the place of the entry it replaces, while an addition goes to the
    // end of the list. UpdatesService names its two dependencies after the implementation, in the
    // order its constructor takes them.
    services.replaceSingleton<ISettingsStorageService, DesktopLikeSettingsStore>()
        .replaceSingleton<IFilesService, DesktopLikeFiles>()
        .replaceSingleton<IDispatcherService, DesktopLikeDispatcher>()
        .replaceSingleton<PlatformService, DesktopLikePlatform>()
        .replaceSingleton<UpdatesService, DesktopLikeUpdates, PlatformService, ISettingsStorageService>()
        .addSingleton<ImageProcessingService, DesktopLikeImageProcessing>()
        .addSingleton<IEntryPoint>(entry);
}

// How a captured task ended. An empty error counts as success only once done is true, because both
// fields start out that way.
struct Outcome
{
    bool done = false;
    QString error;
};

// Awaits the task and records its end instead of letting a std::exception out, so a test can have
// two calls in flight and poll both. The task is taken by value so that it lives in this
// coroutine's frame across the wait. The outcome is written through a plain pointer and has to
// outlive the coroutine.
QCoro::Task<> capture(QCoro::Task<> task, Outcome *outcome)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        outcome->error = QString::fromUtf8(error.what());
    }
    // Set last, and on both paths, so whoever sees done can also rely on error being final.
    outcome->done = true;
}

// Gives each test a fresh Probe and makes sure it starts without a built container.
class ServiceInitTest : public ::testing::Test
{
protected:
    void SetUp() override { g_probe = &m_probe; }
    void TearDown() override
    {
        // A second buildServices throws while a container exists, so without this reset the next
        // test could not build its own. It comes before g_probe is cleared, so the fakes' pointer
        // stays valid while the container is taken down.
        Service::resetForTesting();
        g_probe = nullptr;
    }

    void buildLikeTheDesktop()
    {
        // The delegate gets the core's list before the container is made from it, which is the
        // only moment a test can change the registrations.
        Service::buildServices([this](ServiceCollection &services) { configureLikeTheDesktop(services, m_entry); });
    }

    Probe m_probe;
    // Kept by the fixture so that a test can check that resolving gives back this very instance.
    std::shared_ptr<IEntryPoint> m_entry = std::make_shared<DummyEntryPoint>();
};

// Every service the desktop would replace has a stub here, so resolving works throughout. Image
// processing has none, so the gap shows only when initServices needs it.
TEST_F(ServiceInitTest, WithoutTheDesktopEveryStubResolvesAndInitialisationFailsAtImageProcessing)
{
    Service::buildServices();

    EXPECT_NE(std::dynamic_pointer_cast<StubSettingsStorageService>(Service::resolve<ISettingsStorageService>()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<StubFilesService>(Service::resolve<IFilesService>()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<StubDispatcherService>(Service::resolve<IDispatcherService>()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<StubPlatformService>(Service::resolve<PlatformService>()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<StubUpdatesService>(Service::resolve<UpdatesService>()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<StubBrannockService>(Service::resolve<IBrannockService>()), nullptr);
    EXPECT_FALSE(Service::provider().isRegistered<IEntryPoint>());
    // The core's own services are built over the stubs alone.
    EXPECT_NE(Service::settings(), nullptr);
    EXPECT_EQ(Service::api(), Service::resolve<ApiService>());
    EXPECT_NE(Service::resolve<EventsService>(), nullptr);
    EXPECT_NE(Service::resolve<TabsService>(), nullptr);

    // Written as try and catch because the error itself is examined. The check uses endsWith since
    // the reported name may carry its namespaces in front.
    try {
        runTask(Service::initServices());
        FAIL() << "initialisation succeeded without an image-processing service";
    } catch (const ServiceNotRegisteredError &error) {
        EXPECT_TRUE(error.serviceTypeName().endsWith(QStringLiteral("ImageProcessingService"))) << error.what();
    }
}

// Takes the positions before and after the desktop's changes inside one delegate, so both readings
// come from the same list.
TEST_F(ServiceInitTest, DesktopReplacementsKeepTheCoreOrderAndAddTwo)
{
    // No list has a size of -1, so a delegate that never ran cannot slip through: count would stay
    // -1 while coreCount + 2 would be 1.
    qsizetype coreCount = -1;
    QList<qsizetype> corePositions;
    QList<qsizetype> positionsAfter;
    const QList<std::type_index> replaced{typeid(ISettingsStorageService), typeid(IFilesService),
                                          typeid(IDispatcherService), typeid(PlatformService), typeid(UpdatesService)};
    qsizetype count = -1;
    qsizetype brannockBefore = -1;
    qsizetype brannockAfter = -1;

    Service::buildServices([&](ServiceCollection &services) {
        coreCount = services.size();
        for (const auto &type : replaced)
            corePositions.append(services.indexOf(type));
        brannockBefore = services.indexOf<IBrannockService>();
        configureLikeTheDesktop(services, m_entry);
        count = services.size();
        for (const auto &type : replaced)
            positionsAfter.append(services.indexOf(type));
        brannockAfter = services.indexOf<IBrannockService>();
        // Positions count from 0, so the first service added to a list of coreCount entries lands
        // at index coreCount and the second right behind it.
        EXPECT_EQ(services.indexOf<ImageProcessingService>(), coreCount);
        EXPECT_EQ(services.indexOf<IEntryPoint>(), coreCount + 1);
    });

    EXPECT_EQ(corePositions, (QList<qsizetype>{0, 1, 2, 3, 4}));
    EXPECT_EQ(positionsAfter, corePositions);
    EXPECT_EQ(count, coreCount + 2);
    // This service is not replaced; its unchanged position shows that the replacements did not
    // shift their neighbours.
    EXPECT_EQ(brannockAfter, brannockBefore);

    EXPECT_NE(std::dynamic_pointer_cast<DesktopLikeSettingsStore>(Service::resolve<ISettingsStorageService>()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<DesktopLikeFiles>(Service::resolve<IFilesService>()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<DesktopLikeDispatcher>(Service::resolve<IDispatcherService>()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<DesktopLikePlatform>(Service::resolve<PlatformService>()), nullptr);
    EXPECT_TRUE(Service::resolve<UpdatesService>()->canAutoUpdate());
    EXPECT_NE(std::dynamic_pointer_cast<StubBrannockService>(Service::resolve<IBrannockService>()), nullptr);
    EXPECT_EQ(Service::resolve<IEntryPoint>(), m_entry);
}

TEST_F(ServiceInitTest, RunsTheStepsInOrderOnceAndLaterCallsCompleteAtOnce)
{
    buildLikeTheDesktop();

    runTask(Service::initServices());
    const QStringList expected{QStringLiteral("dispatcher"), QStringLiteral("platform"),
                               QStringLiteral("settings store"), QStringLiteral("image processing")};
    EXPECT_EQ(m_probe.steps, expected);

    // Asked for readiness without running an event loop, so the second call must have completed
    // synchronously. The unchanged list then shows that it repeated no step.
    auto again = Service::initServices();
    EXPECT_TRUE(again.isReady());
    EXPECT_EQ(m_probe.steps, expected);
}

TEST_F(ServiceInitTest, ASecondCallWhileTheFirstRunsAwaitsTheSameRun)
{
    buildLikeTheDesktop();
    // Starts with no permits, so the settings store's acquire waits until the test releases it.
    Extensions::AsyncSemaphore gate(0);
    m_probe.gate = &gate;

    Outcome first;
    Outcome second;
    auto firstTask = capture(Service::initServices(), &first);
    auto secondTask = capture(Service::initServices(), &second);

    // Both wait on the settings store; the second call must not report success with half the services started.
    ASSERT_TRUE(spinUntil([&] { return gate.waiterCount() == 1; }));
    EXPECT_FALSE(first.done);
    EXPECT_FALSE(second.done);
    // Together with the single waiter on the gate this shows that the second call joined the first
    // run: a run of its own would have entered the step again.
    EXPECT_EQ(m_probe.steps.count(QStringLiteral("settings store")), 1);

    // One release is enough, since only one init waits on the gate and both callers hang on that
    // run.
    gate.release();
    ASSERT_TRUE(spinUntil([&] { return first.done && second.done; }));
    EXPECT_TRUE(first.error.isEmpty()) << qPrintable(first.error);
    EXPECT_TRUE(second.error.isEmpty()) << qPrintable(second.error);
    EXPECT_EQ(m_probe.steps, (QStringList{QStringLiteral("dispatcher"), QStringLiteral("platform"),
                                          QStringLiteral("settings store"), QStringLiteral("image processing")}));
}

TEST_F(ServiceInitTest, AFailedRunReachesEveryWaiterAndTheNextCallRunsAgain)
{
    buildLikeTheDesktop();
    Extensions::AsyncSemaphore gate(0);
    m_probe.gate = &gate;
    // One failure is scheduled: the held init takes it from 0 waiting permits to a throw once the
    // gate opens, and the retry further down finds the count at 0.
    m_probe.settingsFailures = 1;

    Outcome first;
    Outcome second;
    auto firstTask = capture(Service::initServices(), &first);
    auto secondTask = capture(Service::initServices(), &second);
    ASSERT_TRUE(spinUntil([&] { return gate.waiterCount() == 1; }));
    gate.release();
    ASSERT_TRUE(spinUntil([&] { return first.done && second.done; }));

    EXPECT_EQ(first.error, QStringLiteral("damaged settings file"));
    EXPECT_EQ(second.error, QStringLiteral("damaged settings file"));
    // The failure stopped the run before the image-processing step.
    EXPECT_FALSE(m_probe.steps.contains(QStringLiteral("image processing")));

    // Emptied so that the next comparison sees the retry alone, which has to start again from the
    // dispatcher.
    m_probe.steps.clear();
    // The gate's only permit was used up by the failed run, so a retry that still saw the gate
    // would wait on it with nobody to release it.
    m_probe.gate = nullptr;
    runTask(Service::initServices());
    EXPECT_EQ(m_probe.steps, (QStringList{QStringLiteral("dispatcher"), QStringLiteral("platform"),
                                          QStringLiteral("settings store"), QStringLiteral("image processing")}));

    // After the successful retry the run counts as finished again, so a further call must add no
    // step.
    m_probe.steps.clear();
    runTask(Service::initServices());
    EXPECT_TRUE(m_probe.steps.isEmpty());
}

// Holds the start-up inside a file read to look at a state that is otherwise over too quickly to
// observe.
TEST_F(ServiceInitTest, TheImagesServiceIsMadeWhileTheSettingsServiceReadsItsFileAndStartsAfterIt)
{
    buildLikeTheDesktop();
    Extensions::AsyncSemaphore read(0);
    m_probe.readGate = &read;

    Outcome outcome;
    auto task = capture(Service::initServices(), &outcome);
    ASSERT_TRUE(spinUntil([&] { return read.waiterCount() == 1; }));
    // Asks for an existing instance on purpose: resolve would make a missing singleton on the
    // spot, and the check would prove nothing.
    EXPECT_NE(Service::provider().existing<ImagesService>(), nullptr);
    EXPECT_FALSE(m_probe.steps.contains(QStringLiteral("image processing")));

    read.release();
    ASSERT_TRUE(spinUntil([&] { return outcome.done; }));
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(m_probe.steps, (QStringList{QStringLiteral("dispatcher"), QStringLiteral("platform"),
                                          QStringLiteral("settings store"), QStringLiteral("image processing")}));
}

TEST_F(ServiceInitTest, TheContainerIsBuiltOnceAndNotUsedBefore)
{
    EXPECT_FALSE(Service::isBuilt());
    // Before the build, asking for the provider raises an error instead of creating an empty
    // container.
    EXPECT_THROW((void)Service::provider(), ServiceResolutionError);

    // The delegate leaves the list as it is, so the container built here holds the core's own
    // registrations.
    bool delegateRan = false;
    Service::buildServices([&](ServiceCollection &) { delegateRan = true; });
    EXPECT_TRUE(delegateRan);
    EXPECT_TRUE(Service::isBuilt());

    // Remembered to show that the refused second build leaves the first container, and the
    // instances it has made, in place.
    const auto platform = Service::resolve<PlatformService>();
    EXPECT_THROW(Service::buildServices(), ServiceResolutionError);
    EXPECT_EQ(Service::resolve<PlatformService>(), platform);
}

} // namespace
