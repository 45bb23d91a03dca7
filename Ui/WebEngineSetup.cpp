#include "Ui/WebEngineSetup.h"

#include <QByteArray>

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
    // The engine also needs contexts that share their textures with its own: the start-up makes the context they
    // share with once the application object exists. The engine itself, some 150 MB of libraries, loads with the
    // first web page, through its QML module, and finds it.
    g_prepared = true;
}

bool WebEngineSetup::prepared()
{
    return g_prepared;
}

} // namespace Tavrel::Ui
