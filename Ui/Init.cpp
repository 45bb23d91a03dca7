#include "Ui/Init.h"

#include "Shared/Services/IDispatcherService.h"
#include "Shared/Services/IEntryPoint.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/TabsService.h"
#include "Ui/Services/DesktopImageProcessingService.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/Services/DispatcherService.h"
#include "Ui/Services/FilesService.h"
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
        // The nightly self-updater is not built: the core's update service (which finds no update) stays.
        if (extraConfiguration)
            extraConfiguration(services);
        services.addSingleton<ImageProcessingService, Services::DesktopImageProcessingService>();
        services.addSingleton<IEntryPoint>(std::move(entryPoint));
    });
}

} // namespace Tavrel::Ui
