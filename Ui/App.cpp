#include "Ui/App.h"

#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/Messages/ShowNotification.h"
#include "Shared/Models/Enums.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/CrashReportScrubber.h"
#include "Shared/Services/CrashReporter.h"
#include "Shared/Services/FileAccessError.h"
#include "Shared/Services/IDispatcherService.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SessionService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/ToldFailure.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Ui/Extensions/FrameIncubationController.h"
#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Services/CrashReportClient.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/Services/FilesService.h"
#include "Ui/Views/Main/HostTabPage.h"
#include "Ui/Views/Main/LoadingPage.h"
#include "Ui/Views/Tabs/ArchivesTab.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPixmap>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSysInfo>
#include <QThread>

#include <chrono>

namespace Tavrel::Ui {

namespace {
Q_LOGGING_CATEGORY(lcApp, "tavrel.app")
App *g_app = nullptr;

constexpr std::chrono::milliseconds flushTimeout{2000};
constexpr std::chrono::milliseconds stopTimeout{2000};
const QString unhandledMechanism = QStringLiteral("Application.UnhandledException");

} // namespace

using namespace Shared::Services;
using Shared::ViewModels::DetachedCommand;

App::App(QObject *parent) : QObject(parent)
{
    g_app = this;
}

App::~App()
{
    if (m_handlerInstalled)
        CrashReporter::setUnhandledHandler({});
    if (m_crashReports)
        CrashReporter::setSink({});
    if (g_app == this)
        g_app = nullptr;
}

App *App::instance()
{
    return g_app;
}

App *App::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(g_app, QJSEngine::CppOwnership);
    return g_app;
}

App *AppSingleton::create(QQmlEngine *engine, QJSEngine *scriptEngine)
{
    return App::create(engine, scriptEngine);
}

void App::initialize()
{
    const auto store = Service::resolve<ISettingsStorageService>();
    prefetchLibraryCache(*store);
    if (!store->getObjectLocal<bool>(true, QStringLiteral("CrashReporting")))
        return;
    const QString endpoint = store->getObjectLocal<QString>(QString(), QStringLiteral("CrashReportEndpoint"));
    if (endpoint.trimmed().isEmpty())
        return;

    Services::CrashReportOptions options;
    options.endpoint = endpoint;
    options.release = Service::resolve<PlatformService>()->version().toString();
    options.environment = QStringLiteral("nightly");
    options.distribution = QStringLiteral("appimage");
    // Reports belong to this machine: the local data folder, not the one that roams with the settings.
    options.databasePath =
        QDir(Service::resolve<IFilesService>()->localFolder()).filePath(QStringLiteral("CrashReports"));
    options.osName = QSysInfo::prettyProductName();
    options.deviceArch = Services::CrashReportClient::architectureName(QSysInfo::currentCpuArchitecture());
    options.processorCount = QThread::idealThreadCount();

    auto client = std::make_shared<Services::CrashReportClient>();
    if (!client->init(std::move(options))) {
        qCInfo(lcApp) << "the crash-report endpoint is not a well-formed address; crash reporting stays off";
        return;
    }
    m_crashReports = std::move(client);
    startCrashReporting();
}

void App::prefetchLibraryCache(ISettingsStorageService &store)
{
    // Only real files can be read off the UI thread before the services start; any other files service is
    // read the ordinary way by the first reload.
    if (!std::dynamic_pointer_cast<Services::FilesService>(Service::resolve<IFilesService>()))
        return;
    const QString uid = store.getObjectLocal<QString>(SettingsService::profileUidKey());
    if (uid.isEmpty())
        return;
    // The library's cache files decode while the window is made and drawn.
    Service::resolve<ArchivesService>()->prefetchCache(uid, &Services::FilesService::readFileBytesNow);
}

void App::startCrashReporting()
{
    // The core's background failures are expected ones: handled, reported and swallowed where they happen.
    std::weak_ptr<Services::CrashReportClient> weak = m_crashReports;
    CrashReporter::setSink([weak](std::exception_ptr error, const QString &where) {
        if (const auto client = weak.lock())
            client->capture(std::move(error), true, QStringLiteral("generic"), where);
    });
    m_crashReports->startSession();
}

void App::prepareMainWindow(QQmlEngine &engine)
{
    if (m_prepared)
        return;
    m_prepared = true;
    // Read as the PNG it is: a reader left to find the format asks every image plug-in, which loads them all on
    // this thread.
    QImageReader icon(QStringLiteral(":/Tavrel/Ui/Assets/Tavrel.png"), "png");
    icon.setAutoDetectImageFormat(false);
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));
    // The module's qmldir lies at qrc:/Tavrel/Ui; Qt 6.4 does not look there by itself, and without it the
    // module's QML types are unknown outside their own folder.
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Before the main window is made, which would set Qt's own on an engine without one.
    if (!engine.incubationController()) {
        m_incubation = new Extensions::FrameIncubationController(&engine);
        engine.setIncubationController(m_incubation);
    }
    // Compiled on its own first: the loading page's view, shown next, then compiles on the engine's loading
    // thread while this one makes the main window.
    const QQmlComponent compiled(&engine, mainWindowUrl());
    compileAhead(engine, Views::Main::LoadingPage::viewUrl());
}

QUrl App::mainWindowUrl()
{
    return Resources::moduleUrl(QStringLiteral("Views/MainWindow.qml"));
}

bool App::onFrameworkInitializationCompleted(QQmlApplicationEngine &engine)
{
    m_platform = Service::resolve<PlatformService>();
    auto platform = std::dynamic_pointer_cast<Services::DesktopPlatformService>(m_platform);
    m_dispatcher = Service::resolve<IDispatcherService>();
    prepareMainWindow(engine);
    engine.load(mainWindowUrl());
    const auto roots = engine.rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
    if (!m_window || !platform)
        return false;
    if (m_incubation)
        m_incubation->follow(m_window);
    platform->goToPage(Shared::Models::Pages::Loading, Shared::Models::PagesTransition::None, {});

    // Only once the first page was asked for, as the toolkit's own handler would be.
    CrashReporter::setUnhandledHandler(
        [this](std::exception_ptr error, const QString &where) { unhandledException(std::move(error), where); });
    m_handlerInstalled = true;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &App::onApplicationStateChanged);
    compileViewsAhead(engine);
    return true;
}

void App::compileViewsAhead(QQmlEngine &engine)
{
    // The loading page's work is mostly waiting (files, the server, the first frames): the engine's loading
    // thread reads and compiles these meanwhile, and showing them later only builds them.
    compileAhead(engine, Views::Main::HostTabPage::viewUrl());
    compileAhead(engine, Views::Tabs::ArchivesTab::viewUrl());
}

void App::compileAhead(QQmlEngine &engine, const QUrl &view)
{
    m_compiledAhead.append(new QQmlComponent(&engine, view, QQmlComponent::Asynchronous, &engine));
}

QList<QQmlComponent *> App::viewsCompiledAhead() const
{
    QList<QQmlComponent *> views;
    for (const QPointer<QQmlComponent> &view : m_compiledAhead) {
        if (view)
            views.append(view);
    }
    return views;
}

void App::shutDown()
{
    // One that does not end in time is logged by name; the services it holds stay with it.
    DetachedCommand::stopAll(stopTimeout);
    // What the views let go of with deleteLater() goes before the services it may still hold.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_platform.reset();
    m_dispatcher.reset();
    Service::shutDown();
}

void App::setCustomReaderBackground(const QColor &colour)
{
    if (m_customReaderBackground == colour)
        return;
    m_customReaderBackground = colour;
    Q_EMIT customReaderBackgroundChanged();
}

bool App::windowClosing()
{
    if (m_closeAllowed)
        return true;
    // A second request while the save runs would save the same session file again (and push the first save
    // into the ".old" copy); the running save closes the window anyway.
    if (!m_saving)
        DetachedCommand::run(saveAndClose(), QStringLiteral("saving the session before closing"));
    return false;
}

void App::closeUnattended()
{
    m_unattended = true;
    if (m_window)
        m_window->close();
    else
        QGuiApplication::quit();
}

namespace {
App::ProgramStarter &programStarter()
{
    static App::ProgramStarter starter;
    return starter;
}
} // namespace

void App::setProgramStarter(ProgramStarter starter)
{
    programStarter() = std::move(starter);
}

void App::restart()
{
    if (m_closeAllowed || m_saving)
        return;
    DetachedCommand::run(saveAndClose(true), QStringLiteral("restarting the program"));
}

QCoro::Task<> App::saveAndClose(bool restart, QString program)
{
    QPointer self(this);
    // Down on every path out, a throwing one too.
    const auto saving = Shared::Extensions::ScopeGuard::raise(this, m_saving);
    const auto session = Service::resolve<SessionService>();
    const auto settings = Service::resolve<SettingsService>();
    QString failure;
    try {
        co_await session->suspend();
    } catch (const FileAccessError &error) {
        failure = error.reason();
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    // The profiles file must be on disk before the process ends; a failure there has been told already.
    co_await settings->flushProfileSave();
    if (!self)
        co_return;
    // A session that cannot be saved (a full disk, say) must not hold the window open: the user decides.
    if (!failure.isEmpty()) {
        const bool closeAnyway = co_await closeWithoutSession(failure, restart);
        if (!self || !closeAnyway)
            co_return;
    }
    if (restart) {
        const QStringList arguments = program.isEmpty() ? QCoreApplication::arguments().mid(1) : QStringList();
        if (program.isEmpty())
            program = QCoreApplication::applicationFilePath();
        const bool started = programStarter() ? programStarter()(program, arguments)
                                              : QProcess::startDetached(program, arguments);
        if (!started) {
            qCWarning(lcApp).noquote() << "the program could not be started again from" << program;
            Shared::Messages::ShowNotification::send(QStringLiteral("The program could not restart"),
                                                     QStringLiteral("Close it and start it again to apply the change."),
                                                     0, Shared::Messages::NotificationSeverity::Warning);
            co_return;
        }
    }
    if (m_crashReports) {
        // The session's end is written first so that the flush takes it along.
        m_crashReports->endSession(Services::CrashReportClient::SessionStatus::Exited);
        m_crashReports->flush(flushTimeout);
    }
    m_closeAllowed = true;
    Q_EMIT closeCompleted();
    // Posted: with nothing to wait for the save ends inside the close request that started it, where the
    // toolkit ignores another close of the same window.
    if (m_window)
        QMetaObject::invokeMethod(m_window, [window = m_window] { window->close(); }, Qt::QueuedConnection);
}

QCoro::Task<bool> App::closeWithoutSession(QString reason, bool restart)
{
    if (m_unattended) {
        qCWarning(lcApp).noquote() << "the session could not be saved; the program ends without it:" << reason;
        co_return true;
    }
    qCInfo(lcApp).noquote() << "the session could not be saved:" << reason;
    const std::shared_ptr<PlatformService> platform = m_platform ? m_platform : Service::resolve<PlatformService>();
    const Shared::Models::IDialogResult answer = co_await platform->openGenericDialog(
        QStringLiteral("The session could not be saved"),
        restart ? QStringLiteral("Restart anyway") : QStringLiteral("Close anyway"), QString(), QStringLiteral("Cancel"),
        QStringLiteral("%1\n\nThe tabs open now will not be restored next time; the last saved session is kept.")
            .arg(reason));
    co_return answer == Shared::Models::IDialogResult::Primary;
}

void App::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Only being sent to the background saves; losing the focus to another window changes nothing.
    if (state == Qt::ApplicationSuspended)
        DetachedCommand::run(enterBackground(), QStringLiteral("saving the session in the background"));
}

QCoro::Task<> App::enterBackground()
{
    QPointer self(this);
    co_await Service::resolve<SessionService>()->suspend();
    co_await Service::resolve<SettingsService>()->flushProfileSave();
    if (self && m_crashReports)
        m_crashReports->flush(flushTimeout);
}

void App::unhandledException(std::exception_ptr error, const QString &where)
{
    if (!error)
        return;
    // Its own message has said it; a second one would tell the same failure twice.
    if (ToldFailure::isTold(error)) {
        qCInfo(lcApp).noquote() << "a failure the user was told of went on unhandled" << where;
        return;
    }
    // Without secrets: the dialog shows what the report carries.
    const QString message = CrashReportScrubber::message(error);
    if (m_crashReports) {
        m_crashReports->capture(error, false, unhandledMechanism, where);
        m_crashReports->flush(flushTimeout);
    }
    // Posted rather than shown from inside the failing handler; the platform shows dialogs one at a time.
    QPointer self(this);
    auto show = [self, message] {
        if (self)
            self->showInternalError(message);
    };
    if (m_dispatcher)
        m_dispatcher->run(std::move(show));
    else
        QMetaObject::invokeMethod(this, std::move(show), Qt::QueuedConnection);
}

QCoro::Task<> App::showInternalError(QString message)
{
    const std::shared_ptr<PlatformService> platform = m_platform ? m_platform : Service::resolve<PlatformService>();
    try {
        co_await platform->openGenericDialog(QStringLiteral("Internal Error"), QStringLiteral("Continue"), QString(),
                                             QString(), message);
    } catch (...) {
        // Reporting this one as unhandled again could loop; the log keeps it.
        qCWarning(lcApp) << "the Internal Error dialog could not be shown";
    }
}

} // namespace Tavrel::Ui
