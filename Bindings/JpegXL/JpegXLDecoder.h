#pragma once

#include "Bindings/ImageInfo.h"

#include <QByteArrayView>
#include <QImage>

#include <optional>

namespace Tavrel::Bindings::JpegXL {

// JPEG XL through libjxl, the whole file in one block. Pages come out in sRGB with their alpha kept
// (unpremultiplied): Format_Grayscale8 for grey without alpha, Format_RGBA8888 with alpha, Format_RGBX8888
// otherwise, eight bits per sample whatever the file stores. An animation gives its first frame. Stateless and
// safe on any thread; every call owns its decoder and thread pool.
class JpegXLDecoder
{
public:
    JpegXLDecoder() = delete;

    // Size (as the image is shown, after its orientation), pixel format and stored bits per sample, from the
    // basic information alone: no pixel is decoded. Nothing for data that libjxl cannot describe, or while it is
    // not loaded.
    [[nodiscard]] static std::optional<ImageInfo> identify(QByteArrayView data);

    // The first frame at full size; a null image when the data does not decode, is cut short, or is too large
    // for the image library's allocation limit.
    [[nodiscard]] static QImage decode(QByteArrayView data);
};

} // namespace Tavrel::Bindings::JpegXL
