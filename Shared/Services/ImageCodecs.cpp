/*
 * Keeps a process-wide list of named set-up functions behind one recursive lock; adding appends to
 * it, and configuring walks it from the start, skipping entries already marked.
 */
#include "Shared/Services/ImageCodecs.h"

#include "Shared/Services/CrashReporter.h"

#include <mutex>
#include <utility>
#include <vector>

namespace Tavrel::Shared::Services {

namespace {

struct Module
{
    QString name;
    ImageCodecs::ConfigurationModule configure;
    bool configured = false;
};

struct Registry
{
    // Held while modules run, so a second caller finds them configured rather than racing them.
    std::recursive_mutex mutex;
    std::vector<Module> modules;
    QStringList configured;
};

Registry &registry()
{
    // Built on first use, so a module can register even during another file's static
    // initialisation.
    static Registry instance;
    return instance;
}

} // namespace

void ImageCodecs::addModule(const QString &name, ConfigurationModule module)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    for (const Module &existing : r.modules) {
        if (existing.name == name)
            return;
    }
    r.modules.push_back(Module{name, std::move(module), false});
}

void ImageCodecs::configureDefault()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    // By index: a module may register another one while it runs.
    for (std::size_t i = 0; i < r.modules.size(); ++i) {
        if (r.modules[i].configured)
            continue;
        // Marked before the call: a module that itself calls configureDefault() passes the
        // recursive lock and would otherwise start itself again without end.
        r.modules[i].configured = true;
        // Copied, since a module that registers another may make the vector reallocate and destroy
        // the function being run.
        const ConfigurationModule configure = r.modules[i].configure;
        const QString name = r.modules[i].name;
        r.configured.append(name);
        // An empty function still counts as run and is listed.
        if (!configure)
            continue;
        try {
            configure();
        } catch (...) {
            CrashReporter::captureCurrent(QStringLiteral("image codec module ") + name);
        }
    }
}

QStringList ImageCodecs::configuredModules()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    return r.configured;
}

} // namespace Tavrel::Shared::Services
