#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

class QQmlApplicationEngine;
class QQmlComponent;

namespace Tavrel::Shared::Services {
class IDispatcherService;
class ISettingsStorageService;
class PlatformService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Ui {

namespace Services {
class CrashReportClient;
}
namespace Extensions {
class FrameIncubationController;
}

// The application object: starts crash reporting when the user allows it, opens the main window with the
// loading page, turns exceptions that nothing caught into the "Internal Error" dialog, and saves the session
// before the window closes or the program is sent to the background. QML reaches the one instance as the
// singleton `App` (see AppSingleton).
class App : public QObject
{
    Q_OBJECT
    // The reader's own background colour when the user chose one; black until the loading page applies the
    // setting.
    Q_PROPERTY(QColor customReaderBackground READ customReaderBackground WRITE setCustomReaderBackground NOTIFY
                   customReaderBackgroundChanged)

public:
    explicit App(QObject *parent = nullptr);
    ~App() override;

    [[nodiscard]] static App *instance();
    static App *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    // Before the window exists: the settings store is the first service created; crash reporting starts here
    // when the local settings "CrashReporting" (default on) and "CrashReportEndpoint" allow it. The current
    // profile's library cache files start decoding here.
    void initialize();
    // Compiles the main window's view (the loading page's then compiles on the engine's loading thread) and sets
    // the window icon: nothing here needs the GL driver, so the start-up runs it while the driver loads. The
    // first call of onFrameworkInitializationCompleted() does it when nothing did before.
    void prepareMainWindow(QQmlEngine &engine);
    // Loads the main window into the engine and shows the loading page; false when the window did not load.
    // From here on, failures that nothing caught are shown to the user. The views shown after a connection
    // (the host page and the library tab) then start compiling on the engine's loading thread.
    bool onFrameworkInitializationCompleted(QQmlApplicationEngine &engine);

    // The program's end, once the event loop has returned and the window's engine has gone: stops the detached
    // tasks (for at most 2 seconds), lets go of the services held here and ends them with the container, so that
    // their destructors run while the application object still exists.
    void shutDown();

    // The window's close request: true lets it close. The first request is refused and saves the session;
    // the window then closes itself. A request while that save runs is refused and changes nothing. A session
    // that cannot be saved is told with its reason, and the user closes without it or keeps the window.
    Q_INVOKABLE bool windowClosing();
    // A close that nobody sits in front of (a termination signal): as the close request, but a session that
    // cannot be saved is only logged, so the program still ends.
    void closeUnattended();

    // A failure that nothing caught (from any thread): reported as unhandled, flushed for at most 2 seconds,
    // then shown in the "Internal Error" dialog on the UI thread. The program goes on.
    void unhandledException(std::exception_ptr error, const QString &where = {});

    [[nodiscard]] QColor customReaderBackground() const { return m_customReaderBackground; }
    void setCustomReaderBackground(const QColor &colour);

    [[nodiscard]] QQuickWindow *mainWindow() const { return m_window; }
    // The views compiling (or compiled) ahead of their first showing; the engine owns them.
    [[nodiscard]] QList<QQmlComponent *> viewsCompiledAhead() const;
    [[nodiscard]] bool closeAllowed() const { return m_closeAllowed; }
    [[nodiscard]] bool closing() const { return m_saving; }
    // The crash-report client, or null while crash reporting is off.
    [[nodiscard]] Services::CrashReportClient *crashReports() const { return m_crashReports.get(); }

    // Starts a program detached (the path and its arguments); true when it started.
    using ProgramStarter = std::function<bool(const QString &program, const QStringList &arguments)>;
    // The tests' seam: what starts the program again; QProcess::startDetached when none is set.
    static void setProgramStarter(ProgramStarter starter);

    // Saves like the close request, starts this program again with the arguments it was given and closes the
    // window, which ends this run. A start that fails is a notification and the program goes on. Ignored while
    // a save for closing runs.
    Q_INVOKABLE void restart();

    // The steps behind the close request and the move to the background (public for the tests to await).
    // With `restart`, the program is started again between the save and the close: this program with its
    // arguments, or `program` without any when one is named (a new build put in place of this one).
    QCoro::Task<> saveAndClose(bool restart = false, QString program = {});
    QCoro::Task<> enterBackground();
    // Asks whether to go on without the session that could not be saved; true to go on.
    QCoro::Task<bool> closeWithoutSession(QString reason, bool restart);
    QCoro::Task<> showInternalError(QString message);

Q_SIGNALS:
    // The session was saved and the window is closing for good.
    void closeCompleted();
    void customReaderBackgroundChanged();

private:
    void prefetchLibraryCache(Shared::Services::ISettingsStorageService &store);
    void startCrashReporting();
    [[nodiscard]] static QUrl mainWindowUrl();
    void compileViewsAhead(QQmlEngine &engine);
    // Starts compiling `view` on the engine's loading thread.
    void compileAhead(QQmlEngine &engine, const QUrl &view);
    void onApplicationStateChanged(Qt::ApplicationState state);

    QPointer<QQuickWindow> m_window;
    QPointer<Extensions::FrameIncubationController> m_incubation;
    QList<QPointer<QQmlComponent>> m_compiledAhead;
    bool m_prepared = false;
    std::shared_ptr<Services::CrashReportClient> m_crashReports;
    std::shared_ptr<Shared::Services::IDispatcherService> m_dispatcher;
    std::shared_ptr<Shared::Services::PlatformService> m_platform;
    QColor m_customReaderBackground{0, 0, 0, 255};
    bool m_closeAllowed = false;
    bool m_unattended = false;
    bool m_saving = false;
    bool m_handlerInstalled = false;
};

// The QML face of App. Qt 6.4 builds a singleton with its default constructor whenever it has one and looks
// for create() only after that, so a singleton registered on App itself would be a second application object
// (one without the window); registered through this wrapper, QML gets the program's own instance.
struct AppSingleton
{
    Q_GADGET
    QML_FOREIGN(Tavrel::Ui::App)
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON

public:
    static App *create(QQmlEngine *engine, QJSEngine *scriptEngine);
};

} // namespace Tavrel::Ui
