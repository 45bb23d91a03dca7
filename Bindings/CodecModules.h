#pragma once

namespace Tavrel::Bindings {

// Plugs the JPEG XL and AVIF configuration modules into the images service's codec hook
// (Shared::Services::ImageCodecs), JPEG XL first, and brings their static image plug-ins into the program. The
// program calls it once before the images service is made; test programs that decode these formats call it too.
class CodecModules
{
public:
    CodecModules() = delete;

    static void registerDefault();
    // Makes the two image plug-ins' instances on the calling thread, before other threads read images; done by
    // registerDefault().
    static void makePlugins();
    // Opens the codecs' native libraries now, on the calling thread. A thread started early takes this work off
    // the images service's construction, which then finds them open (or waits for the opening under way).
    static void openLibraries();
};

} // namespace Tavrel::Bindings
