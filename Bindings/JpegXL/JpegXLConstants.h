#pragma once

namespace Tavrel::Bindings::JpegXL {

// The names under which the image library knows JPEG XL (the plug-in's metadata file repeats them).
class JpegXLConstants
{
public:
    JpegXLConstants() = delete;

    static constexpr const char *Name = "JPEG XL";
    // The image library's format key, which is also the file extension.
    static constexpr const char *Format = "jxl";
    static constexpr const char *MimeType = "image/jxl";
};

} // namespace Tavrel::Bindings::JpegXL
