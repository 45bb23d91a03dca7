#include "Ui/WebEngineSetup.h"

#include <QByteArray>
#include <QCoreApplication>

#include <atomic>

#include <unistd.h>

namespace Tavrel::Ui {

namespace {
std::atomic_bool g_prepared = false;
} // namespace

void WebEngineSetup::prepare()
{
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
    // What the engine's own set-up asks of the application object: contexts that share their textures with the
    // engine's. The engine itself, some 150 MB of libraries, loads with the first web page, through its QML
    // module, and finds the contexts it needs.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    g_prepared = true;
}

bool WebEngineSetup::prepared()
{
    return g_prepared;
}

} // namespace Tavrel::Ui
