#include "Ui/Services/DesktopPlatformService.h"

#include "Shared/Services/IEntryPoint.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/TabsService.h"
#include "Ui/Resources/ResourceLoader.h"
#include "Ui/Views/Main/FirstRunPage.h"
#include "Ui/Views/Main/HostTabPage.h"
#include "Ui/Views/Main/LoadingPage.h"
#include "Ui/Views/Page.h"
#include "Ui/Views/Tabs/TabRegistry.h"
#include "Ui/Views/Transitions/NavigationTransition.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>

namespace Tavrel::Ui::Services {

using namespace Shared::Models;
using Shared::Services::IDialog;

DesktopPlatformService::DesktopPlatformService(std::shared_ptr<Shared::Services::TabsService> tabs,
                                               std::shared_ptr<Shared::Services::IEntryPoint> entryPoint)
    : m_tabs(std::move(tabs)), m_entryPoint(std::move(entryPoint))
{
    mapPageToType<Views::Main::FirstRunPage>(Pages::FirstRun);
    mapPageToType<Views::Main::HostTabPage>(Pages::HostTab);
    mapPageToType<Views::Main::LoadingPage>(Pages::Loading);
    mapTransitionToType<Views::Transitions::SuppressNavigationTransition>(PagesTransition::None);
    mapTransitionToType<Views::Transitions::DrillInNavigationTransition>(PagesTransition::DrillIn);
}

DesktopPlatformService::~DesktopPlatformService() = default;

DesktopPlatformService *DesktopPlatformService::create(QQmlEngine *, QJSEngine *)
{
    auto platform = std::dynamic_pointer_cast<DesktopPlatformService>(
        Shared::Services::Service::resolve<Shared::Services::PlatformService>());
    QJSEngine::setObjectOwnership(platform.get(), QJSEngine::CppOwnership);
    return platform.get();
}

void DesktopPlatformService::setRoot(QQuickItem *root)
{
    m_root = root;
}

QQuickItem *DesktopPlatformService::root() const
{
    return m_root;
}

QQuickWindow *DesktopPlatformService::topLevel() const
{
    return m_root ? m_root->window() : nullptr;
}

void DesktopPlatformService::init()
{
    if (m_initialised)
        return;
    m_initialised = true;
    Views::Tabs::registerTabs(*m_tabs);
    if (QQuickWindow *window = topLevel()) {
        connect(window, &QWindow::screenChanged, this, &DesktopPlatformService::updateRenderScaling);
        updateRenderScaling();
    }
}

void DesktopPlatformService::updateRenderScaling()
{
    QQuickWindow *window = topLevel();
    const double scaling = window ? window->effectiveDevicePixelRatio() : 1.0;
    if (qFuzzyCompare(scaling, m_renderScaling))
        return;
    m_renderScaling = scaling;
    Q_EMIT renderScalingChanged();
}

QString DesktopPlatformService::getLocalizedString(const QString &key) const
{
    return Resources::ResourceLoader::lookUp(key);
}

QCoro::Task<bool> DesktopPlatformService::openInBrowser(QUrl address)
{
    if (!address.isValid() || address.isRelative())
        co_return false;
    co_return QDesktopServices::openUrl(address);
}

QCoro::Task<IDialogResult> DesktopPlatformService::showDialog(std::shared_ptr<IDialog> dialog)
{
    if (!dialog)
        co_return IDialogResult::None;
    auto permit = co_await dialogLock().lock();
    co_return co_await dialog->showAsync(topLevel());
}

QCoro::Task<IDialogResult> DesktopPlatformService::openGenericDialog(QString, QString, QString, QString, QVariant)
{
    co_return IDialogResult::None;
}

QCoro::Task<IDialogResult> DesktopPlatformService::openDialog(Dialog kind, QVariantList arguments)
{
    std::shared_ptr<IDialog> dialog = createDialog<IDialog>(kind, arguments);
    co_return co_await showDialog(std::move(dialog));
}

Version DesktopPlatformService::version() const
{
    return Version::parse(QLatin1StringView(TAVREL_VERSION)).value_or(Version(0, 0));
}

void DesktopPlatformService::changeTheme(AppTheme theme)
{
    m_theme = theme;
    Q_EMIT themeChanged();
}

bool DesktopPlatformService::darkTheme() const
{
    switch (m_theme) {
    case AppTheme::Dark:
        return true;
    case AppTheme::Light:
        return false;
    default:
        return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
    }
}

void DesktopPlatformService::copyToClipboard(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void DesktopPlatformService::goToPage(Pages page, PagesTransition transition, const QVariant &parameter)
{
    std::shared_ptr<Views::Page> created = createPage<Views::Page>(page);
    std::shared_ptr<Views::Transitions::NavigationTransition> how =
        createTransition<Views::Transitions::NavigationTransition>(transition);
    created->setParameter(parameter);
    m_previousPage = std::exchange(m_currentPage, created);
    Q_EMIT pageRequested(created.get(), created->view(), how->animated());
}

bool DesktopPlatformService::hasTab(int tab) const
{
    return m_tabs->isTabMapped(static_cast<Tab>(tab));
}

bool DesktopPlatformService::hasDialog(int dialog) const
{
    return isDialogMapped(static_cast<Dialog>(dialog));
}

void DesktopPlatformService::requestToggleFullScreen()
{
    Q_EMIT toggleFullScreenModeRequested();
}

} // namespace Tavrel::Ui::Services
