#include "Desktop/StartupOptions.h"

#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <sys/stat.h>

namespace Tavrel::Ui::Desktop {

namespace {

const char platformVariable[] = "QT_QPA_PLATFORM";
const char resourceNameVariable[] = "RESOURCE_NAME";
const char sessionBusVariable[] = "DBUS_SESSION_BUS_ADDRESS";

bool isSet(const QProcessEnvironment &environment, const char *name)
{
    return !environment.value(QString::fromLatin1(name)).isEmpty();
}

// As the bus library looks for it: a socket, not merely a file of that name.
bool hasBusSocket(const QString &runtimeFolder)
{
    if (runtimeFolder.isEmpty())
        return false;
    struct stat status = {};
    const QByteArray path = QFile::encodeName(runtimeFolder + QStringLiteral("/bus"));
    return ::stat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

} // namespace

StartupOptions StartupOptions::choose(const QProcessEnvironment &environment, const QByteArray &appId)
{
    StartupOptions options;
    // Qt tries the list in order and takes the first back end that starts, so a dead Wayland socket ends on X11.
    if (!isSet(environment, platformVariable) && isSet(environment, "WAYLAND_DISPLAY"))
        options.platform = QByteArrayLiteral("wayland;xcb");
    if (!isSet(environment, resourceNameVariable))
        options.resourceName = appId;
    if (!isSet(environment, sessionBusVariable) && !hasBusSocket(environment.value(QStringLiteral("XDG_RUNTIME_DIR"))))
        options.sessionBusAddress = QByteArrayLiteral("disabled:");
    return options;
}

StartupOptions::Renderer StartupOptions::chooseRenderer(const QProcessEnvironment &environment,
                                                        const std::function<bool()> &openGlWorks)
{
    if (isSet(environment, "QT_QUICK_BACKEND") || isSet(environment, "QSG_RHI_BACKEND"))
        return Renderer::Default;
    // Qt Quick of Qt 6.4 does not fall back by itself: without OpenGL the window would stay empty.
    return openGlWorks && !openGlWorks() ? Renderer::Software : Renderer::Default;
}

bool StartupOptions::openGlWorks()
{
    // The context made at start for sharing with web views has loaded the driver already; a second one would
    // cost as much again for the same answer.
    QOpenGLContext own;
    QOpenGLContext *context = QOpenGLContext::globalShareContext();
    if (!context) {
        if (!own.create())
            return false;
        context = &own;
    }
    if (!context->isValid())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface))
        return false;
    context->doneCurrent();
    return true;
}

QString StartupOptions::fallbackWarning(const QString &platformName) const
{
    if (!platform.startsWith("wayland") || platformName.startsWith(QLatin1StringView("wayland")))
        return {};
    return QStringLiteral("Wayland could not be started; the program runs on %1").arg(platformName);
}

void StartupOptions::apply() const
{
    if (!platform.isEmpty())
        qputenv(platformVariable, platform);
    if (!resourceName.isEmpty())
        qputenv(resourceNameVariable, resourceName);
    if (!sessionBusAddress.isEmpty())
        qputenv(sessionBusVariable, sessionBusAddress);
}

void StartupOptions::forget() const
{
    if (!platform.isEmpty())
        qunsetenv(platformVariable);
    if (!resourceName.isEmpty())
        qunsetenv(resourceNameVariable);
    if (!sessionBusAddress.isEmpty())
        qunsetenv(sessionBusVariable);
}

} // namespace Tavrel::Ui::Desktop
