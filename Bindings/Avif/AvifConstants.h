#pragma once

namespace Tavrel::Bindings::Avif {

// The names under which the image library knows AVIF (the plug-in's metadata file repeats them).
class AvifConstants
{
public:
    AvifConstants() = delete;

    static constexpr const char *Name = "AVIF";
    // The image library's format key, which is also the file extension.
    static constexpr const char *Format = "avif";
    static constexpr const char *MimeType = "image/avif";
};

} // namespace Tavrel::Bindings::Avif
