#pragma once

#include "Shared/Services/ServiceCollection.h"
#include "Shared/Services/ServiceProvider.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace Tavrel::Shared::Services {

class ApiService;
class SettingsService;

// The one service container of the process, and its start-up.
//
// buildServices() runs once, on the UI thread, before anything is resolved: it registers the core's defaults
// (stubs for everything that depends on the platform, then the core services), hands the list to the caller
// (the desktop replaces the stubs there), and builds the container. initServices() then runs the asynchronous
// start-up of the services once per process.
class Service
{
public:
    Service() = delete;

    using Configure = std::function<void(ServiceCollection &)>;

    // The built container; raises ServiceResolutionError before buildServices().
    [[nodiscard]] static ServiceProvider &provider();
    [[nodiscard]] static bool isBuilt();

    template<typename T>
    [[nodiscard]] static std::shared_ptr<T> resolve()
    {
        return provider().resolve<T>();
    }

    // Raises ServiceResolutionError when the container is already built.
    static void buildServices(const Configure &configure = {});

    // Initialises, in this order: the dispatcher, the platform service, the settings store, the settings
    // service, the image caches, then the image-processing service. One shared run: a call while a run is under way awaits that run, and after a
    // successful run every call completes at once. A failed run reports its exception to every caller awaiting
    // it, and the next call runs all steps again. UI thread only.
    static QCoro::Task<> initServices();

    // Resolved on every call, as the views' bindings expect.
    [[nodiscard]] static std::shared_ptr<SettingsService> settings();
    [[nodiscard]] static std::shared_ptr<ApiService> api();

    // The program's end, once the window and its views have gone: closes every open tab (their view models hold
    // services, and the tabs service holds the tabs), then drops the container, so that each service's destructor
    // runs, in the reverse order of their creation. Never call it while an initialisation is under way or
    // anything still uses the services.
    static void shutDown();
    // shutDown(), after which a test can build another container.
    static void resetForTesting();

private:
    static void addCoreServices(ServiceCollection &services);
};

} // namespace Tavrel::Shared::Services
