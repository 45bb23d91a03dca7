#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace Tavrel::Bindings::JpegXL {

// Tells JPEG XL data by its first bytes, through libjxl's own signature check.
class JpegXLImageFormatDetector
{
public:
    JpegXLImageFormatDetector() = delete;

    // Enough for the container's signature box; a bare codestream needs two bytes.
    static constexpr qint64 HeaderSize = 16;

    // True for a bare codestream and for the container format; false for anything else, for a header too short
    // to tell, and while libjxl is not loaded.
    [[nodiscard]] static bool tryDetectFormat(QByteArrayView header);
};

} // namespace Tavrel::Bindings::JpegXL
