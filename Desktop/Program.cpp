#include "Desktop/Program.h"

#include "Bindings/CodecModules.h"
#include "Desktop/DummyEntryPoint.h"
#include "Desktop/FirstLibraryFrameReport.h"
#include "Desktop/SharedGlContext.h"
#include "Desktop/StartupLibraries.h"
#include "Desktop/StartupOptions.h"
#include "Desktop/TerminationSignals.h"
#include "Desktop/ToolkitLog.h"
#include "Shared/Http/HttpClient.h"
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
#include <optional>
#include <thread>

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
    // First, before the codecs' libraries: the application object and the main window need these sooner.
    StartupLibraries libraries(QProcessEnvironment::systemEnvironment());
    Ui::Application application(argc, argv);
    // Made while the main window compiles (below); every window's context shares with it.
    SharedGlContext sharedContext;
    // Connecting to the session bus takes a few milliseconds (on a desktop without one, none: the options said
    // so): it happens while the window is made, and the colour scheme is followed once the window is there.
    std::jthread sessionBus([] { (void)QDBusConnection::sessionBus(); });
    QGuiApplication::setApplicationName(QStringLiteral("Tavrel"));
    // The Wayland app id; on X11 the window class comes from RESOURCE_NAME (StartupOptions).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(applicationId()));
    App app;
    app.initialize();
    Ui::Style::use();
    // Ended before the services, below: the views go with it.
    std::optional<QQmlApplicationEngine> engine(std::in_place);
    app.prepareMainWindow(*engine);
    // Needed from here on: the renderer's choice tries the shared context, and the first window shares with it.
    sharedContext.install();
    libraries.release();
    // The transport's and the codecs' libraries open while the window loads and shows, in time for the first
    // request and for the images service, made once the window shows. Opened before the GL driver was in, their
    // loads and their own constructors would only have held up the driver's at the dynamic loader's lock.
    std::jthread lateLibraries([] {
        Tavrel::Shared::Http::HttpClient::openLibrary();
        Tavrel::Bindings::CodecModules::openLibraries();
    });
    if (const QString warning = options.fallbackWarning(QGuiApplication::platformName()); !warning.isEmpty())
        qCWarning(lcStartup).noquote() << warning;
    if (StartupOptions::chooseRenderer(QProcessEnvironment::systemEnvironment(), &StartupOptions::openGlWorks)
        == StartupOptions::Renderer::Software) {
        qCWarning(lcStartup) << "no OpenGL context can be made; the window is drawn in software";
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    int result = 1;
    if (app.onFrameworkInitializationCompleted(*engine)) {
        // The theme "System" follows the desktop's colour scheme; without a portal the palette, read when the
        // platform service was made, still tells it. The portal answers through the event loop in any case.
        sessionBus.join();
        if (Ui::Services::DesktopPlatformService *platform = Ui::Services::DesktopPlatformService::current())
            platform->followColorScheme(QDBusConnection::sessionBus());
        // The toolkit reads the window class when it makes the first native window; after that the variables
        // would only leak into the programs we start.
        if (QQuickWindow *window = app.mainWindow())
            window->create();
        // Done by now in all but the slowest start: no change to the environment may race its readers.
        lateLibraries.join();
        options.forget();
        const std::unique_ptr<FirstLibraryFrameReport> frameReport = FirstLibraryFrameReport::install(app.mainWindow());
        TerminationSignals termination([&app] { app.closeUnattended(); });
        result = QGuiApplication::exec();
    }
    engine.reset();
    // The views are gone with the engine; the services go now, while the application object still exists.
    app.shutDown();
    return result;
}

} // namespace Tavrel::Ui::Desktop
