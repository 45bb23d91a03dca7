/*
 * Settles the sandbox variable before initialising Qt WebEngine, which reads it from the
 * environment; a value already set is kept.
 */
#include "Desktop/WebEngineSetup.h"

#include <QByteArray>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <unistd.h>

namespace Tavrel::Ui::Desktop {

void WebEngineSetup::prepare()
{
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArrayLiteral("1"));
    QtWebEngineQuick::initialize();
}

} // namespace Tavrel::Ui::Desktop
