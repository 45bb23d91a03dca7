/*
 * Turns a successful load of libavif into a flag that other threads can read; it starts false and
 * is never reset once set.
 */
#include "Bindings/Avif/AvifConfigurationModule.h"

#include "Bindings/Avif/Avif.h"

#include <atomic>

namespace Tavrel::Bindings::Avif {

namespace {

std::atomic<bool> offered{false};

} // namespace

void AvifConfigurationModule::configure()
{
    if (Avif::isLoaded())
        offered.store(true, std::memory_order_release);
}

bool AvifConfigurationModule::isOffered()
{
    return offered.load(std::memory_order_acquire);
}

} // namespace Tavrel::Bindings::Avif
