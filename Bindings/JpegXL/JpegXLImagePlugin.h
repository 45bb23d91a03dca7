#pragma once

#include "Bindings/CodecImagePlugin.h"

namespace Tavrel::Bindings::JpegXL {

// The image library's plug-in for JPEG XL ("jxl"), offered by JpegXLConfigurationModule.
class JpegXLImagePlugin : public CodecImagePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "JpegXLImagePlugin.json")

public:
    JpegXLImagePlugin();

    [[nodiscard]] static const Codec &codec();
};

} // namespace Tavrel::Bindings::JpegXL
