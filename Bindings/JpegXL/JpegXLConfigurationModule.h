#pragma once

namespace Tavrel::Bindings::JpegXL {

// Registers JPEG XL in the image library: the images service runs it once, through the codec hook, when it is
// created (see CodecModules).
class JpegXLConfigurationModule
{
public:
    JpegXLConfigurationModule() = delete;

    // Loads libjxl (once per process) and, when it loaded, offers the format; otherwise changes nothing and says
    // nothing.
    static void configure();

    // Whether configure() has offered the format. Any thread.
    [[nodiscard]] static bool isOffered();
};

} // namespace Tavrel::Bindings::JpegXL
