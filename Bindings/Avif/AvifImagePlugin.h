#pragma once

#include "Bindings/CodecImagePlugin.h"

namespace Tavrel::Bindings::Avif {

// The image library's plug-in for AVIF ("avif"), offered by AvifConfigurationModule.
class AvifImagePlugin : public CodecImagePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "AvifImagePlugin.json")

public:
    AvifImagePlugin();

    [[nodiscard]] static const Codec &codec();
};

} // namespace Tavrel::Bindings::Avif
