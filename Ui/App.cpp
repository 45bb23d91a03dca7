#include "Ui/App.h"

#include "Shared/Models/Enums.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SessionService.h"
#include "Shared/Services/SettingsService.h"
#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Services/DesktopPlatformService.h"

#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace Tavrel::Ui {

namespace {
Q_LOGGING_CATEGORY(lcApp, "tavrel.app")
App *g_app = nullptr;
} // namespace

using namespace Shared::Services;

App::App(QObject *parent) : QObject(parent)
{
    g_app = this;
}

App::~App()
{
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

void App::initialize()
{
    (void)Service::resolve<ISettingsStorageService>();
}

bool App::onFrameworkInitializationCompleted(QQmlApplicationEngine &engine)
{
    auto platform = std::dynamic_pointer_cast<Services::DesktopPlatformService>(Service::resolve<PlatformService>());
    engine.load(Resources::moduleUrl(QStringLiteral("Views/MainWindow.qml")));
    const auto roots = engine.rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
    if (!m_window || !platform)
        return false;
    platform->goToPage(Shared::Models::Pages::Loading, Shared::Models::PagesTransition::None, {});
    return true;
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
    if (!m_saving)
        saveAndClose();
    return false;
}

QCoro::Task<> App::saveAndClose()
{
    m_saving = true;
    QPointer self(this);
    try {
        co_await Service::resolve<SessionService>()->suspend();
        co_await Service::resolve<SettingsService>()->flushProfileSave();
    } catch (...) {
        if (self)
            m_saving = false;
        qCWarning(lcApp) << "the session could not be saved; the window stays open";
        co_return;
    }
    if (!self)
        co_return;
    m_saving = false;
    m_closeAllowed = true;
    Q_EMIT closeCompleted();
    if (m_window)
        m_window->close();
}

} // namespace Tavrel::Ui
