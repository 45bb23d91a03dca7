/*
 * Recognises JPEG XL by handing the leading bytes to libjxl, so the first call may trigger the
 * library's loading; invalid and undecided signatures both give false.
 */
#include "Bindings/JpegXL/JpegXLImageFormatDetector.h"

#include "Bindings/JpegXL/Jxl.h"

namespace Tavrel::Bindings::JpegXL {

bool JpegXLImageFormatDetector::tryDetectFormat(QByteArrayView header)
{
    if (header.isEmpty() || !Jxl::isLoaded())
        return false;
    const JxlSignature signature = Jxl::functions().JxlSignatureCheck(
        reinterpret_cast<const uint8_t *>(header.data()), size_t(header.size()));
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

} // namespace Tavrel::Bindings::JpegXL
