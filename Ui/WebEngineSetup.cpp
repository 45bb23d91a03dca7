#include "Ui/WebEngineSetup.h"

#include <QByteArray>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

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
    QtWebEngineQuick::initialize();
    g_prepared = true;
}

bool WebEngineSetup::prepared()
{
    return g_prepared;
}

} // namespace Tavrel::Ui
