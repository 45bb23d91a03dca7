#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace Tavrel::Bindings::Avif {

// Tells AVIF data by its file-type box, through libavif's own test.
class AvifImageFormatDetector
{
public:
    AvifImageFormatDetector() = delete;

    // Enough for a file-type box with the usual handful of compatible brands.
    static constexpr qint64 HeaderSize = 144;

    // True when the header's file-type box names a brand that libavif reads; false for anything else, for a
    // header too short to tell, and while libavif is not loaded.
    [[nodiscard]] static bool tryDetectFormat(QByteArrayView header);
};

} // namespace Tavrel::Bindings::Avif
