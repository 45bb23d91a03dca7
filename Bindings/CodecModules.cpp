#include "Bindings/CodecModules.h"

#include "Bindings/Avif/Avif.h"
#include "Bindings/Avif/AvifConfigurationModule.h"
#include "Bindings/JpegXL/Jxl.h"
#include "Bindings/JpegXL/JpegXLConfigurationModule.h"
#include "Shared/Services/ImageCodecs.h"

#include <QtPlugin>

// Whatever calls registerDefault() links this file, and with it the two plug-ins.
Q_IMPORT_PLUGIN(JpegXLImagePlugin)
Q_IMPORT_PLUGIN(AvifImagePlugin)

namespace Tavrel::Bindings {

void CodecModules::registerDefault()
{
    using Shared::Services::ImageCodecs;
    ImageCodecs::addModule(QStringLiteral("JpegXL"), &JpegXL::JpegXLConfigurationModule::configure);
    ImageCodecs::addModule(QStringLiteral("Avif"), &Avif::AvifConfigurationModule::configure);
    makePlugins();
}

void CodecModules::makePlugins()
{
    // Qt makes a static plug-in's instance at its first use, unguarded, and the first covers are decoded side by
    // side on workers: made here, before those start, they are only read after.
    (void)qt_static_plugin_JpegXLImagePlugin().instance();
    (void)qt_static_plugin_AvifImagePlugin().instance();
}

void CodecModules::openLibraries()
{
    (void)JpegXL::Jxl::isLoaded();
    (void)Avif::Avif::isLoaded();
}

} // namespace Tavrel::Bindings
