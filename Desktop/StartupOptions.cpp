#include "Desktop/StartupOptions.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

namespace Tavrel::Ui::Desktop {

namespace {

const char platformVariable[] = "QT_QPA_PLATFORM";
const char resourceNameVariable[] = "RESOURCE_NAME";

bool isSet(const QProcessEnvironment &environment, const char *name)
{
    return !environment.value(QString::fromLatin1(name)).isEmpty();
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
}

void StartupOptions::forget() const
{
    if (!platform.isEmpty())
        qunsetenv(platformVariable);
    if (!resourceName.isEmpty())
        qunsetenv(resourceNameVariable);
}

} // namespace Tavrel::Ui::Desktop
