/*
 * Hands the leading bytes of a file to libavif's own brand test, wrapped in a view that borrows
 * them for the call only.
 */
#include "Bindings/Avif/AvifImageFormatDetector.h"

#include "Bindings/Avif/Avif.h"

namespace Tavrel::Bindings::Avif {

bool AvifImageFormatDetector::tryDetectFormat(QByteArrayView header)
{
    if (header.isEmpty() || !Avif::isLoaded())
        return false;
    const avifROData data{reinterpret_cast<const uint8_t *>(header.data()), size_t(header.size())};
    return Avif::functions().avifPeekCompatibleFileType(&data) == AVIF_TRUE;
}

} // namespace Tavrel::Bindings::Avif
