#pragma once

#include <QByteArrayView>

namespace Tavrel::Shared::Services {

// Whether encoded image bytes reach the end their own format marks. A file cut short still decodes in part with
// some readers (a JPEG shows its missing rows grey), so a stored copy is checked before it stands for the image.
//
// Read from the structure alone, without decoding: JPEG up to its end-of-image marker, PNG up to its IEND chunk,
// GIF up to its trailer, WebP and BMP by the length in their header, and the box files (AVIF, HEIF, the JPEG XL
// container) by their boxes' lengths and the box that holds the image. A bare JPEG XL code stream has no such
// mark, and bytes of any other kind cannot be told; both count as whole. Any thread.
class EncodedImageEnd
{
public:
    EncodedImageEnd() = delete;

    [[nodiscard]] static bool isCutShort(QByteArrayView bytes);
};

} // namespace Tavrel::Shared::Services
