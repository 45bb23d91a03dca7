#include "Desktop/Program.h"

#include "Bindings/CodecModules.h"
#include "Desktop/DummyEntryPoint.h"
#include "Desktop/FirstLibraryFrameReport.h"
#include "Desktop/StartupOptions.h"
#include "Desktop/TerminationSignals.h"
#include "Desktop/ToolkitLog.h"
#include "Ui/App.h"
#include "Ui/Application.h"
#include "Ui/Init.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/StyleSetup.h"
#include "Ui/WebEngineSetup.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tavrel_UiPlugin)

namespace Tavrel::Ui::Desktop {

namespace {
Q_LOGGING_CATEGORY(lcStartup, "tavrel.startup")
} // namespace

int Program::main(int argc, char **argv)
{
    TerminationSignals::install();
    Ui::Init::earlyInit(std::make_shared<DummyEntryPoint>());
    Tavrel::Bindings::CodecModules::registerDefault();
    const StartupOptions options = buildApp();
    return runLifetime(argc, argv, options);
}

const char *Program::applicationId()
{
    return TAVREL_APP_ID;
}

StartupOptions Program::buildApp()
{
    const StartupOptions options =
        StartupOptions::choose(QProcessEnvironment::systemEnvironment(), QByteArray(applicationId()));
    options.apply();
    ToolkitLog::install();
    return options;
}

int Program::runLifetime(int argc, char **argv, const StartupOptions &options)
{
    Ui::WebEngineSetup::prepare();
    Ui::Application application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tavrel"));
    // The Wayland app id; on X11 the window class comes from RESOURCE_NAME (StartupOptions).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(applicationId()));
    if (const QString warning = options.fallbackWarning(QGuiApplication::platformName()); !warning.isEmpty())
        qCWarning(lcStartup).noquote() << warning;
    if (StartupOptions::chooseRenderer(QProcessEnvironment::systemEnvironment(), &StartupOptions::openGlWorks)
        == StartupOptions::Renderer::Software) {
        qCWarning(lcStartup) << "no OpenGL context can be made; the window is drawn in software";
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    App app;
    app.initialize();
    // The theme "System" follows the desktop's colour scheme; without a portal the palette still tells it.
    if (Ui::Services::DesktopPlatformService *platform = Ui::Services::DesktopPlatformService::current())
        platform->followColorScheme(QDBusConnection::sessionBus());
    Ui::Style::use();
    int result = 1;
    {
        QQmlApplicationEngine engine;
        if (app.onFrameworkInitializationCompleted(engine)) {
            // The toolkit reads the window class when it makes the first native window; after that the
            // variables would only leak into the programs we start.
            if (QQuickWindow *window = app.mainWindow())
                window->create();
            options.forget();
            const std::unique_ptr<FirstLibraryFrameReport> frameReport =
                FirstLibraryFrameReport::install(app.mainWindow());
            TerminationSignals termination([&app] { app.closeUnattended(); });
            result = QGuiApplication::exec();
        }
    }
    // The views are gone with the engine; the services go now, while the application object still exists.
    app.shutDown();
    return result;
}

} // namespace Tavrel::Ui::Desktop
