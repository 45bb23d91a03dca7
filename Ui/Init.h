#pragma once

#include "Shared/Services/Service.h"

#include <memory>

namespace Tavrel::Shared::Services {
class IEntryPoint;
}

namespace Tavrel::Ui {

// Fills the service container with the desktop's services before anything else of the program runs.
class Init
{
public:
    Init() = delete;

    // Builds the container: the core's defaults, the desktop's replacements, then `extraConfiguration` (tests
    // put their stand-ins there), the image decoding and the entry point.
    static void earlyInit(std::shared_ptr<Shared::Services::IEntryPoint> entryPoint,
                          const Shared::Services::Service::Configure &extraConfiguration = {});
};

} // namespace Tavrel::Ui
