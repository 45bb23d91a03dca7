/*
 * Joins the JPEG XL detector, decoder and configuration check into one table of function pointers,
 * which the base class receives at construction.
 */
#include "Bindings/JpegXL/JpegXLImagePlugin.h"

#include "Bindings/JpegXL/JpegXLConfigurationModule.h"
#include "Bindings/JpegXL/JpegXLConstants.h"
#include "Bindings/JpegXL/JpegXLDecoder.h"
#include "Bindings/JpegXL/JpegXLImageFormatDetector.h"

namespace Tavrel::Bindings::JpegXL {

JpegXLImagePlugin::JpegXLImagePlugin()
    : CodecImagePlugin(codec())
{
}

const Codec &JpegXLImagePlugin::codec()
{
    // Built once, on first use; being static, it is ready before the base constructor that takes
    // it runs.
    static const Codec jpegXL{
        .format = JpegXLConstants::Format,
        .headerSize = JpegXLImageFormatDetector::HeaderSize,
        .offered = &JpegXLConfigurationModule::isOffered,
        .recognises = &JpegXLImageFormatDetector::tryDetectFormat,
        .identify = &JpegXLDecoder::identify,
        .decode = &JpegXLDecoder::decode,
    };
    return jpegXL;
}

} // namespace Tavrel::Bindings::JpegXL
