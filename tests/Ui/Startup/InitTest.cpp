/*
 * Checks which implementations the service registry hands out once Ui::Init::earlyInit has run.
 * Each test passes an entry point to earlyInit, then resolves interfaces through the static
 * Service and looks at the concrete type behind them. The second test also passes a callback that
 * inspects the half-filled ServiceCollection and swaps in its own dispatcher. The registry is
 * shared between tests, so the fixture resets it after each one.
 */
#include "Shared/Services/IBrannockService.h"
#include "Shared/Services/IDispatcherService.h"
#include "Shared/Services/IEntryPoint.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/StubBrannockService.h"
#include "Shared/Services/UpdatesService.h"
#include "Ui/Init.h"
#include "Ui/Services/DesktopImageProcessingService.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/Services/DispatcherService.h"
#include "Ui/Services/FilesService.h"
#include "Ui/Services/NightlyAppImageUpdatesService.h"
#include "Ui/Services/SettingsStorageService.h"

#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {
namespace {

using namespace Shared::Services;

// Overrides nothing, as only the identity of the instance matters: the test compares the resolved
// pointer with the one it passed in.
class MarkerEntryPoint : public IEntryPoint
{
};

// Stands in for the dispatcher, to see that a test's own row survives the desktop's registration.
class StandInDispatcher : public IDispatcherService
{
public:
    void init() override {}
    void run(Action action) override { action(); }
    QCoro::Task<> runAsync(Action action) override
    {
        // Runs inline on the caller's thread, so no event loop is needed; the co_return below is
        // what makes this function a coroutine.
        action();
        co_return;
    }
};

class InitTest : public ::testing::Test
{
protected:
    void TearDown() override { Service::resetForTesting(); }
};

template<typename TImpl, typename TService>
bool resolvesTo()
{
    // The cast gives null for an unrelated implementation and for an empty pointer alike, so both
    // count as false; a class derived from TImpl would pass.
    return std::dynamic_pointer_cast<TImpl>(Service::resolve<TService>()) != nullptr;
}

TEST_F(InitTest, TheDesktopServicesReplaceTheCoreStubs)
{
    auto entry = std::make_shared<MarkerEntryPoint>();
    Ui::Init::earlyInit(entry);

    // The extra parentheses keep the macro from splitting its argument at the comma between the
    // template arguments.
    EXPECT_TRUE((resolvesTo<Ui::Services::SettingsStorageService, ISettingsStorageService>()));
    EXPECT_TRUE((resolvesTo<Ui::Services::FilesService, IFilesService>()));
    EXPECT_TRUE((resolvesTo<Ui::Services::DispatcherService, IDispatcherService>()));
    EXPECT_TRUE((resolvesTo<Ui::Services::DesktopPlatformService, PlatformService>()));
    EXPECT_TRUE((resolvesTo<Ui::Services::DesktopImageProcessingService, ImageProcessingService>()));
    EXPECT_TRUE((resolvesTo<Ui::Services::NightlyAppImageUpdatesService, UpdatesService>()));
    EXPECT_TRUE(Service::resolve<UpdatesService>()->canAutoUpdate());
    // No server integration on this desktop: the core's own stand-in answers.
    EXPECT_TRUE((resolvesTo<StubBrannockService, IBrannockService>()));
    EXPECT_EQ(Service::resolve<IEntryPoint>(), entry);
    // Singletons: every resolution gives the one instance.
    EXPECT_EQ(Service::resolve<PlatformService>(), Service::resolve<PlatformService>());
    EXPECT_EQ(Service::resolve<IFilesService>(), Service::resolve<IFilesService>());
}

TEST_F(InitTest, TheExtraConfigurationRunsAfterTheReplacementsAndBeforeTheImageService)
{
    bool ran = false;
    Ui::Init::earlyInit(std::make_shared<MarkerEntryPoint>(), [&](ServiceCollection &services) {
        // Without this flag, a callback that was never called would skip the expectations below
        // unnoticed.
        ran = true;
        EXPECT_TRUE(services.contains<PlatformService>());
        EXPECT_FALSE(services.contains<ImageProcessingService>());
        EXPECT_FALSE(services.contains<IEntryPoint>());
        services.replaceSingleton<IDispatcherService, StandInDispatcher>();
    });

    EXPECT_TRUE(ran);
    EXPECT_TRUE((resolvesTo<StandInDispatcher, IDispatcherService>()));
    EXPECT_TRUE((resolvesTo<Ui::Services::DesktopPlatformService, PlatformService>()));
    EXPECT_TRUE((resolvesTo<Ui::Services::DesktopImageProcessingService, ImageProcessingService>()));
}

} // namespace
} // namespace Tavrel::Testing
