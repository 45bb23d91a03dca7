/*
 * Describes AVIF to the shared plug-in base as a table of functions for recognising, identifying
 * and decoding.
 */
#include "Bindings/Avif/AvifImagePlugin.h"

#include "Bindings/Avif/AvifConfigurationModule.h"
#include "Bindings/Avif/AvifConstants.h"
#include "Bindings/Avif/AvifDecoder.h"
#include "Bindings/Avif/AvifImageFormatDetector.h"

namespace Tavrel::Bindings::Avif {

AvifImagePlugin::AvifImagePlugin()
    : CodecImagePlugin(codec())
{
}

const Codec &AvifImagePlugin::codec()
{
    // Static because the base class keeps a reference to it, so it must outlive the plug-in and
    // its handlers.
    static const Codec avif{
        .format = AvifConstants::Format,
        .headerSize = AvifImageFormatDetector::HeaderSize,
        .offered = &AvifConfigurationModule::isOffered,
        .recognises = &AvifImageFormatDetector::tryDetectFormat,
        .identify = &AvifDecoder::identify,
        .decode = &AvifDecoder::decode,
    };
    return avif;
}

} // namespace Tavrel::Bindings::Avif
