/*
 * Holds the process-wide container and drives its life: build, asynchronous start-up, shutdown.
 * buildServices() registers the defaults, lets the caller alter them, then publishes the container
 * through an atomic pointer that resolve() and its helpers read. initServices() lets overlapping
 * callers share a single run of the start-up steps, whose outcome is kept in an InitRun and passed
 * to each waiter. shutDown() closes the tabs first, then withdraws the pointer and destroys the
 * container, after which building can start over.
 */
#include "Shared/Services/Service.h"

#include "Shared/Services/ApiService.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/EventsService.h"
#include "Shared/Services/IBrannockService.h"
#include "Shared/Services/IDispatcherService.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/ServiceResolutionError.h"
#include "Shared/Services/SessionService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/StubBrannockService.h"
#include "Shared/Services/StubDispatcherService.h"
#include "Shared/Services/StubFilesService.h"
#include "Shared/Services/StubPlatformService.h"
#include "Shared/Services/StubSettingsStorageService.h"
#include "Shared/Services/StubUpdatesService.h"
#include "Shared/Services/TabsService.h"
#include "Shared/Services/UpdatesService.h"
#include "Shared/Tools/DeduplicationTool.h"
#include "Shared/ViewModels/ArchiveEditViewModel.h"
#include "Shared/ViewModels/ArchivePageViewModel.h"
#include "Shared/ViewModels/ArchivesPageViewModel.h"
#include "Shared/ViewModels/Base/CategoryBaseViewModel.h"
#include "Shared/ViewModels/Base/TankoubonBaseViewModel.h"
#include "Shared/ViewModels/BookmarksTabViewModel.h"
#include "Shared/ViewModels/CategoriesViewModel.h"
#include "Shared/ViewModels/CategoryEditViewModel.h"
#include "Shared/ViewModels/Items/ArchiveHitPreviewViewModel.h"
#include "Shared/ViewModels/Items/ArchiveImageViewModel.h"
#include "Shared/ViewModels/Items/ArchiveItemViewModel.h"
#include "Shared/ViewModels/LoadingPageViewModel.h"
#include "Shared/ViewModels/SearchResultsViewModel.h"
#include "Shared/ViewModels/SettingsPageViewModel.h"
#include "Shared/ViewModels/TankoubonEditViewModel.h"
#include "Shared/ViewModels/TankoubonViewModel.h"
#include "Shared/ViewModels/TankoubonsViewModel.h"
#include "Shared/ViewModels/Tools/BulkEditorViewModel.h"
#include "Shared/ViewModels/Tools/DeduplicatorHiddenViewModel.h"
#include "Shared/ViewModels/Tools/DeduplicatorToolViewModel.h"
#include "Shared/ViewModels/Tools/RegistryManagerViewModel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>

#include <atomic>
#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

namespace Tavrel::Shared::Services {

namespace {

Q_LOGGING_CATEGORY(lcServices, "tavrel.services")

std::unique_ptr<ServiceProvider> g_provider;
// Points at what g_provider owns; readers use this atomic, since reading a unique_ptr while
// another thread assigns it is a data race.
std::atomic<ServiceProvider *> g_current{nullptr};

// One initialisation run that every concurrent caller awaits.
struct InitRun
{
    // Set before any waiter is resumed, so a caller arriving late finds it true and does not
    // suspend.
    bool finished = false;
    // Null after success; otherwise rethrown in each waiter's own coroutine.
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
};

// Lets initServices() wait for a run it did not necessarily start. The shared pointer keeps the
// run alive for the waiter even after g_run has been cleared.
class InitRunAwaiter
{
public:
    explicit InitRunAwaiter(std::shared_ptr<InitRun> run) : m_run(std::move(run)) {}
    bool await_ready() const noexcept { return m_run->finished; }
    // The list has no lock; it relies on initServices() being called on the UI thread.
    void await_suspend(std::coroutine_handle<> waiter) { m_run->waiters.push_back(waiter); }
    void await_resume() const
    {
        if (m_run->error)
            std::rethrow_exception(m_run->error);
    }

private:
    std::shared_ptr<InitRun> m_run;
};

bool g_initialised = false;
// Set just while a run is under way. Null with g_initialised false means that the next
// initServices() must start one.
std::shared_ptr<InitRun> g_run;

// Runs the steps one after another; an exception from one leaves the later ones undone.
QCoro::Task<> initialiseSteps()
{
    Service::resolve<IDispatcherService>()->init();
    Service::resolve<PlatformService>()->init();
    co_await Service::resolve<ISettingsStorageService>()->init();
    // The settings service's start waits for its file on a worker; the images service is made meanwhile (it
    // loads the codecs' libraries), and its own start still comes after the settings service's.
    QCoro::Task<> settings = Service::resolve<SettingsService>()->init();
    // Parks the error: leaving at once would report failure while the settings start is still
    // running, and co_await is not allowed inside a catch block.
    std::exception_ptr madeImages;
    try {
        (void)Service::resolve<ImagesService>();
    } catch (...) {
        madeImages = std::current_exception();
    }
    // A failed settings start throws here, so its error wins over a parked one from the images
    // service.
    co_await std::move(settings);
    if (madeImages)
        std::rethrow_exception(madeImages);
    co_await Service::resolve<ImagesService>()->init();
    co_await Service::resolve<ImageProcessingService>()->init();
}

// Stores what the steps throw instead of passing it on, because initServices() discards this task
// and nobody would see the exception. Taking the pointer by value keeps the run alive in the
// coroutine frame.
QCoro::Task<> runInitialisation(std::shared_ptr<InitRun> run)
{
    try {
        co_await initialiseSteps();
    } catch (...) {
        run->error = std::current_exception();
    }
    // Marked finished and taken out of g_run before anyone resumes, or a caller retrying at once
    // would join this ended run instead of starting a new one.
    run->finished = true;
    // The pointers differ if shutDown() cleared g_run meanwhile; this run must then not mark a
    // later container as initialised.
    if (g_run == run) {
        g_run.reset();
        g_initialised = !run->error;
    }
    if (run->error)
        qCWarning(lcServices) << "service initialisation failed; the next attempt runs it again";
    // Resume everyone who waited; each may call initServices() again at once (a retry starts a new run).
    for (std::coroutine_handle<> waiter : std::exchange(run->waiters, {}))
        waiter.resume();
}

} // namespace

// The acquire load pairs with the release store in buildServices(): a thread that sees the pointer
// also sees the finished container behind it.
ServiceProvider &Service::provider()
{
    ServiceProvider *provider = g_current.load(std::memory_order_acquire);
    if (!provider)
        throw ServiceResolutionError(QStringLiteral("The services are used before they were built."));
    return *provider;
}

bool Service::isBuilt()
{
    return g_current.load(std::memory_order_acquire) != nullptr;
}

// Each entry gives the service type, the class made for it, then the constructor's dependencies in
// order. Dependencies are looked up when the object is made, not here, so ArchivesService can ask
// for SettingsService, which is listed after it.
void Service::addCoreServices(ServiceCollection &services)
{
    // The order is part of the contract: the desktop replaces the first five in place, and services built later
    // go in where the comments stand.
    services.addSingleton<ISettingsStorageService, StubSettingsStorageService>();
    services.addSingleton<IFilesService, StubFilesService>();
    services.addSingleton<IDispatcherService, StubDispatcherService>();
    services.addSingleton<PlatformService, StubPlatformService>();
    // Dependencies are asked for by service type, so this stub receives whichever PlatformService
    // the desktop has registered instead of the default.
    services.addSingleton<UpdatesService, StubUpdatesService, PlatformService, ISettingsStorageService>();
    // Making it first makes what it still lacks, left to right: files, settings storage,
    // SettingsService (which also needs PlatformService and EventsService), TabsService, then
    // ApiService, which gets the same SettingsService.
    services.addSingleton<ArchivesService, ArchivesService, IFilesService, ISettingsStorageService, SettingsService,
                          TabsService, ApiService>();
    services.addSingleton<SettingsService, SettingsService, ISettingsStorageService, IFilesService, PlatformService,
                          EventsService>();
    services.addSingleton<ImagesService, ImagesService, IFilesService, ImageProcessingService>();
    services.addSingleton<EventsService>();
    services.addSingleton<ApiService, ApiService, SettingsService>();
    services.addSingleton<TabsService, TabsService, IDispatcherService>();
    services.addSingleton<IBrannockService, StubBrannockService>();
    // Takes ArchivesService, so ArchivesService must not ask for SessionService in turn: neither
    // could then be made before the other.
    services.addSingleton<SessionService, SessionService, IFilesService, TabsService, SettingsService,
                          ArchivesService>();
    services.addSingleton<Tools::DeduplicationTool, Tools::DeduplicationTool, ArchivesService, ImagesService>();
    services.addSingleton<ViewModels::ArchivesPageViewModel, ViewModels::ArchivesPageViewModel, SettingsService,
                          ArchivesService, SessionService>();
    services.addSingleton<ViewModels::BookmarksTabViewModel, ViewModels::BookmarksTabViewModel, ApiService,
                          SettingsService, ArchivesService, IDispatcherService, PlatformService>();
    services.addSingleton<ViewModels::CategoriesViewModel, ViewModels::CategoriesViewModel, SettingsService,
                          ArchivesService, ApiService, TabsService>();
    // The list must follow the constructor's parameter order; swapping two unrelated services
    // stops the build at a static_assert in ServiceCollection.
    services.addSingleton<ViewModels::LoadingPageViewModel, ViewModels::LoadingPageViewModel, SettingsService,
                          PlatformService, ApiService, ArchivesService, UpdatesService, ISettingsStorageService,
                          IBrannockService>();
    services.addSingleton<ViewModels::SettingsPageViewModel, ViewModels::SettingsPageViewModel, SettingsService,
                          ImagesService, ArchivesService, PlatformService, UpdatesService, ApiService, TabsService,
                          IBrannockService>();
    // Transient view models: each resolve makes a new object with its own state, while the
    // singletons passed in stay shared.
    services.addTransient<ViewModels::SearchResultsViewModel, ViewModels::SearchResultsViewModel, SettingsService,
                          ArchivesService, IDispatcherService, ApiService, TabsService>();
    services.addTransient<ViewModels::ArchiveEditViewModel, ViewModels::ArchiveEditViewModel, SettingsService,
                          ImageProcessingService, ImagesService>();
    services.addTransient<ViewModels::ArchivePageViewModel, ViewModels::ArchivePageViewModel, SettingsService,
                          ArchivesService, IDispatcherService, ApiService, PlatformService, TabsService,
                          ImagesService>();
    services.addTransient<ViewModels::CategoryEditViewModel, ViewModels::CategoryEditViewModel, ApiService>();
    services.addTransient<ViewModels::Items::ArchiveItemViewModel, ViewModels::Items::ArchiveItemViewModel,
                          SettingsService, ArchivesService, ApiService, PlatformService, TabsService,
                          ImageProcessingService>();
    services.addTransient<ViewModels::Base::CategoryBaseViewModel, ViewModels::Base::CategoryBaseViewModel,
                          SettingsService, ArchivesService, TabsService>();
    services.addTransient<ViewModels::Items::ArchiveImageViewModel, ViewModels::Items::ArchiveImageViewModel,
                          PlatformService, ImagesService, ImageProcessingService>();
    services.addTransient<ViewModels::TankoubonsViewModel, ViewModels::TankoubonsViewModel, SettingsService,
                          ArchivesService, ApiService, TabsService, IDispatcherService>();
    services.addTransient<ViewModels::Base::TankoubonBaseViewModel, ViewModels::Base::TankoubonBaseViewModel,
                          SettingsService, ArchivesService, TabsService>();
    services.addTransient<ViewModels::TankoubonViewModel, ViewModels::TankoubonViewModel, SettingsService,
                          ArchivesService, TabsService, ApiService, IDispatcherService, ImagesService>();
    services.addTransient<ViewModels::TankoubonEditViewModel, ViewModels::TankoubonEditViewModel, SettingsService,
                          ArchivesService, TabsService, ApiService, PlatformService>();
    // ArchiveHitViewModel (transient)
    services.addTransient<ViewModels::Items::ArchiveHitPreviewViewModel, ViewModels::Items::ArchiveHitPreviewViewModel,
                          SettingsService, ArchivesService, ApiService, PlatformService, TabsService>();
    services.addSingleton<ViewModels::Tools::DeduplicatorToolViewModel, ViewModels::Tools::DeduplicatorToolViewModel,
                          SettingsService, ArchivesService, ImagesService, ApiService, PlatformService>();
    services.addSingleton<ViewModels::Tools::DeduplicatorHiddenViewModel,
                          ViewModels::Tools::DeduplicatorHiddenViewModel, SettingsService>();
    services.addSingleton<ViewModels::Tools::BulkEditorViewModel, ViewModels::Tools::BulkEditorViewModel,
                          ApiService>();
    services.addSingleton<ViewModels::Tools::RegistryManagerViewModel, ViewModels::Tools::RegistryManagerViewModel,
                          ApiService>();
}

std::shared_ptr<SettingsService> Service::settings()
{
    return resolve<SettingsService>();
}

std::shared_ptr<ApiService> Service::api()
{
    return resolve<ApiService>();
}

// Nothing is published until the end, so a throwing configure leaves no container behind and the
// call can be repeated. For the same reason configure cannot resolve services yet.
void Service::buildServices(const Configure &configure)
{
    if (isBuilt())
        throw ServiceResolutionError(QStringLiteral("The services are built once per process."));
    ServiceCollection services;
    addCoreServices(services);
    // Runs after the defaults are listed, so that a replacement finds the entry whose position it
    // takes over.
    if (configure)
        configure(services);
    g_provider = services.build();
    g_current.store(g_provider.get(), std::memory_order_release);
}

QCoro::Task<> Service::initServices()
{
    if (g_initialised)
        co_return;
    // A local copy, because g_run may be null again after the call below: the run starts at once,
    // and ends inside that call if no step suspends.
    std::shared_ptr<InitRun> run = g_run;
    if (!run) {
        run = std::make_shared<InitRun>();
        g_run = run;
        // The run owns itself until it ends; every caller, this one included, awaits its outcome below.
        runInitialisation(run);
    }
    co_await InitRunAwaiter(run);
}

void Service::shutDown()
{
    if (g_provider) {
        if (const auto tabs = g_provider->existing<TabsService>()) {
            tabs->closeAllTabs();
            tabs->setCurrentTab(nullptr);
        }
        // A closed tab is let go of later, once its views are gone; they are by now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Withdrawn before the container is destroyed: a destructor calling Service::resolve() then
    // gets ServiceResolutionError instead of a container being torn down.
    g_current.store(nullptr, std::memory_order_release);
    g_provider.reset();
    // Without this, initServices() would return at once for a container built later and leave its
    // services unstarted.
    g_initialised = false;
    g_run.reset();
}

void Service::resetForTesting()
{
    shutDown();
}

} // namespace Tavrel::Shared::Services
