#pragma once

#include "Bindings/ImageInfo.h"

#include <QByteArrayView>
#include <QImage>

#include <optional>

namespace Tavrel::Bindings::Avif {

// AVIF through libavif, the whole file in one block: the first image of the file (of a sequence, its first
// frame), converted from YUV straight into the QImage's own buffer. Eight-bit files give Format_RGBA8888 (with
// alpha) or Format_RGBX8888; deeper ones Format_RGBA64 or Format_RGBX64, their samples spread over the full
// 16-bit range. Alpha is unpremultiplied; no colour profile, rotation or mirroring of the container is applied.
// Stateless and safe on any thread; every call owns its decoder.
class AvifDecoder
{
public:
    AvifDecoder() = delete;

    // Size, pixel format and bit depth from the parsed container: no pixel is decoded. Nothing for data that
    // libavif cannot parse, or while it is not loaded.
    [[nodiscard]] static std::optional<ImageInfo> identify(QByteArrayView data);

    // The first image at full size; a null image when the data does not decode or is too large for the image
    // library's allocation limit (checked before libavif allocates anything of that size).
    [[nodiscard]] static QImage decode(QByteArrayView data);
};

} // namespace Tavrel::Bindings::Avif
