#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Tavrel::Shared::Services {

// The image library's default configuration: formats that Qt does not decode by itself join it here. The JPEG XL
// and AVIF modules of Bindings/ register (in that order) and make their Qt image plug-ins available only when
// their native libraries load; a module that cannot load its library changes nothing.
class ImageCodecs
{
public:
    ImageCodecs() = delete;

    using ConfigurationModule = std::function<void()>;

    // Adds a module to run at the next configureDefault(); modules run in the order they were added. A name that
    // is already registered is ignored, so a module registered twice still runs once.
    static void addModule(const QString &name, ConfigurationModule module);

    // Runs every registered module that has not run yet, each once per process. A module that throws is
    // reported to the crash reporter and counts as run; the others still run. Safe from any thread (concurrent
    // callers wait for the run in progress). ImagesService calls it when it is constructed.
    static void configureDefault();

    // The names of the modules that have run, in the order they ran.
    [[nodiscard]] static QStringList configuredModules();
};

} // namespace Tavrel::Shared::Services
