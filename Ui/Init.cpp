/*
 * Registers the desktop's implementations with the service container in a single callback passed
 * to buildServices(). The order inside counts: the desktop's replacements come first, then the
 * caller's extra configuration, then the image decoding and the entry point.
 */
#include "Ui/Init.h"

#include "Shared/Services/IDispatcherService.h"
#include "Shared/Services/IEntryPoint.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabsService.h"
#include "Shared/Services/UpdatesService.h"
#include "Ui/Services/DesktopImageProcessingService.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/Services/DispatcherService.h"
#include "Ui/Services/FilesService.h"
#include "Ui/Services/NightlyAppImageUpdatesService.h"
#include "Ui/Services/SettingsStorageService.h"

namespace Tavrel::Ui {

using namespace Shared::Services;

void Init::earlyInit(std::shared_ptr<IEntryPoint> entryPoint, const Service::Configure &extraConfiguration)
{
    Service::buildServices([&](ServiceCollection &services) {
        services.replaceSingleton<ISettingsStorageService, Services::SettingsStorageService, IFilesService>();
        services.replaceSingleton<IFilesService, Services::FilesService>();
        services.replaceSingleton<IDispatcherService, Services::DispatcherService>();
        services.replaceSingleton<PlatformService, Services::DesktopPlatformService, TabsService, IEntryPoint>();
        services.replaceSingleton<UpdatesService, Services::NightlyAppImageUpdatesService, PlatformService,
                                  ISettingsStorageService, SettingsService>();
        // Runs after the replacements above, so the caller's registrations come later than the
        // desktop's; the two services below are added after it. The default argument is empty and
        // must not be called, hence the test.
        if (extraConfiguration)
            extraConfiguration(services);
        services.addSingleton<ImageProcessingService, Services::DesktopImageProcessingService>();
        // The lambda holds entryPoint by reference and moves it out here, so the callback is good
        // for one run; a second would register a null entry point.
        services.addSingleton<IEntryPoint>(std::move(entryPoint));
    });
}

} // namespace Tavrel::Ui
