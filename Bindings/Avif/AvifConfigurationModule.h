#pragma once

namespace Tavrel::Bindings::Avif {

// Registers AVIF in the image library: the images service runs it once, through the codec hook, when it is
// created (see CodecModules).
class AvifConfigurationModule
{
public:
    AvifConfigurationModule() = delete;

    // Loads libavif (once per process) and, when it loaded, offers the format; otherwise changes nothing and says
    // nothing.
    static void configure();

    // Whether configure() has offered the format. Any thread.
    [[nodiscard]] static bool isOffered();
};

} // namespace Tavrel::Bindings::Avif
