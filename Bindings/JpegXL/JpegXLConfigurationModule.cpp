/*
 * Records whether libjxl could be loaded in an atomic flag, which starts false and stays true once
 * configure() has set it.
 */
#include "Bindings/JpegXL/JpegXLConfigurationModule.h"

#include "Bindings/JpegXL/Jxl.h"

#include <atomic>

namespace Tavrel::Bindings::JpegXL {

namespace {

std::atomic<bool> offered{false};

} // namespace

void JpegXLConfigurationModule::configure()
{
    if (Jxl::isLoaded())
        offered.store(true, std::memory_order_release);
}

bool JpegXLConfigurationModule::isOffered()
{
    return offered.load(std::memory_order_acquire);
}

} // namespace Tavrel::Bindings::JpegXL
