/*
 * Keeps the desktop's pages, theme and render scaling as state and tells the views of changes by
 * signal. Construction maps the pages and transitions and takes a first dark or light value;
 * init() maps tabs, dialogs and symbols and starts to follow the window. Scaling runs from
 * attachToWindow() through followScreen() to updateRenderScaling(), while the chosen theme, the
 * portal and the palette all meet in updateDarkTheme(). Both of these compare with the stored
 * value first, so a repeated event stays silent. Dialogs wait for the base's lock and then open on
 * whatever window topLevel() gives at that moment.
 */
#include "Ui/Services/DesktopPlatformService.h"

#include "Shared/Services/IEntryPoint.h"
#include "Shared/Services/KeyNotFoundError.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/TabsService.h"
#include "Ui/Services/ColorSchemePortal.h"
#include "Ui/Extensions/AppExtensions.h"
#include "Ui/Resources/Glyphs.h"
#include "Ui/Resources/ResourceLoader.h"
#include "Ui/Views/Dialogs/CategoryArchive.h"
#include "Ui/Views/Dialogs/GenericDialog.h"
#include "Ui/Views/Dialogs/MarkdownDialog.h"
#include "Ui/Views/Dialogs/ProgressConflict.h"
#include "Ui/Views/Dialogs/ServerProfileDialog.h"
#include "Ui/Views/Main/FirstRunPage.h"
#include "Ui/Views/Main/HostTabPage.h"
#include "Ui/Views/Main/LoadingPage.h"
#include "Ui/Views/Page.h"
#include "Ui/Views/Tabs/TabRegistry.h"
#include "Ui/Views/Transitions/NavigationTransition.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace Tavrel::Ui::Services {

namespace {

Q_LOGGING_CATEGORY(lcPlatform, "tavrel.platform")

// The symbol-font codes of the archive icons: a bookmarked archive and any other.
constexpr int favoriteGlyph = 0xE113;
constexpr int picturesGlyph = 0xE158;

} // namespace

using namespace Shared::Models;
using Shared::Services::IDialog;

DesktopPlatformService::DesktopPlatformService(std::shared_ptr<Shared::Services::TabsService> tabs,
                                               std::shared_ptr<Shared::Services::IEntryPoint>)
    : m_tabs(std::move(tabs)),
      m_launcher([](const QUrl &address) { return QDesktopServices::openUrl(address); }),
      m_scalingSource([](QQuickWindow *window) { return window->effectiveDevicePixelRatio(); })
{
    // The pages and transitions are mapped here and not in init(), so goToPage() finds them as
    // soon as the object exists.
    mapPageToType<Views::Main::FirstRunPage>(Pages::FirstRun);
    mapPageToType<Views::Main::HostTabPage>(Pages::HostTab);
    mapPageToType<Views::Main::LoadingPage>(Pages::Loading);
    mapTransitionToType<Views::Transitions::SuppressNavigationTransition>(PagesTransition::None);
    mapTransitionToType<Views::Transitions::DrillInNavigationTransition>(PagesTransition::DrillIn);
    // Set without a signal, as nothing can be connected yet. The theme is still System and no
    // portal is followed, so the palette alone decides, or light without a GUI application.
    m_darkTheme = desktopPrefersDark();
    // Without the portal, the desktop's light or dark preference reaches Qt 6.4 only as a new application palette.
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

DesktopPlatformService::~DesktopPlatformService() = default;

DesktopPlatformService *DesktopPlatformService::create(QQmlEngine *, QJSEngine *)
{
    // The QML engine takes ownership of what a singleton's create() returns unless told otherwise.
    // It would then delete an object that the container's shared pointer still holds, hence the
    // explicit C++ ownership.
    DesktopPlatformService *platform = current();
    if (platform)
        QJSEngine::setObjectOwnership(platform, QJSEngine::CppOwnership);
    return platform;
}

DesktopPlatformService *DesktopPlatformService::current()
{
    if (!Shared::Services::Service::isBuilt())
        return nullptr;
    // Null has three sources: the container is not built, resolving throws, or the platform found
    // is of another type and the cast fails. Callers have just the one null to test for.
    try {
        // The container keeps the instance for the program's life.
        return std::dynamic_pointer_cast<DesktopPlatformService>(
                   Shared::Services::Service::resolve<Shared::Services::PlatformService>())
            .get();
    } catch (...) {
        return nullptr;
    }
}

void DesktopPlatformService::frameSettled()
{
    // None or one page waiting leaves nothing to release. With A, B and C waiting in order of
    // replacement, A and B move to the local list and C alone stays.
    if (m_leavingPages.size() < 2)
        return;
    // The last page replaced stays until the next navigation, as its view may go only after this call; the
    // older ones are let go behind their views' own deletion.
    std::vector<std::shared_ptr<Views::Page>> older(m_leavingPages.begin(), m_leavingPages.end() - 1);
    // The local list already shares these pages, so erasing them here destroys none of them; they
    // live on until the queued call has run.
    m_leavingPages.erase(m_leavingPages.begin(), m_leavingPages.end() - 1);
    QMetaObject::invokeMethod(
        this, [older = std::move(older)]() mutable { older.clear(); }, Qt::QueuedConnection);
}

void DesktopPlatformService::setRoot(QQuickItem *root)
{
    // The root is held by a QPointer, so it reads as null once the item is deleted, and a new root
    // is then taken as a change.
    if (m_root == root)
        return;
    if (m_rootWindowConnection)
        disconnect(m_rootWindowConnection);
    m_root = root;
    if (root)
        m_rootWindowConnection = connect(root, &QQuickItem::windowChanged, this, [this] {
            // The item can enter a window after it becomes the root, or move to another one.
            // Before init() the change is ignored, because init() attaches to whatever window
            // there is by then.
            if (m_initialised)
                attachToWindow();
        });
    if (m_initialised)
        attachToWindow();
}

QQuickItem *DesktopPlatformService::root() const
{
    return m_root;
}

QQuickWindow *DesktopPlatformService::topLevel() const
{
    // Null both without a root and with a root that is not in a window yet; callers treat the two
    // alike.
    return m_root ? m_root->window() : nullptr;
}

void DesktopPlatformService::init()
{
    // A second call returns before it would register the tabs and dialogs again. The flag also
    // opens the way for setRoot() and its windowChanged handler to attach.
    if (m_initialised)
        return;
    m_initialised = true;
    Views::Tabs::registerTabs(*m_tabs);
    mapDialogToType<Views::Dialogs::ServerProfileDialog, bool>(Dialog::ServerProfile);
    mapDialogToType<Views::Dialogs::MarkdownDialog, QString, QString>(Dialog::Markdown);
    mapDialogToType<Views::Dialogs::CategoryArchive, QString, QString>(Dialog::CategoryArchive);
    mapDialogToType<Views::Dialogs::ProgressConflict, int, int, int>(Dialog::ProgressConflict);
    // The icon's resource address, which an Image shows as it is.
    addSymbol(Symbol::Favorite, QVariant(Resources::Glyphs::source(favoriteGlyph)));
    addSymbol(Symbol::Pictures, QVariant(Resources::Glyphs::source(picturesGlyph)));
    // This is no failure: the scaling stays at 1.0, and as the flag is already set, a later
    // setRoot() attaches to the window itself.
    if (!topLevel())
        qCWarning(lcPlatform) << "the platform starts before the main window's root is set";
    attachToWindow();
}

void DesktopPlatformService::attachToWindow()
{
    // Two nulls compare equal as well, so a start without a window ends here with nothing
    // followed.
    QQuickWindow *window = topLevel();
    if (window == m_window)
        return;
    // The former window must stop reporting, or its moves would make the service follow a screen
    // that the current window is not on.
    if (m_screenChangedConnection)
        disconnect(m_screenChangedConnection);
    m_window = window;
    if (window)
        m_screenChangedConnection = connect(window, &QWindow::screenChanged, this,
                                            &DesktopPlatformService::followScreen);
    // Called directly as well, since screenChanged tells only of later moves. Without a window
    // this drops the screen's connections and brings the scaling back to 1.0.
    followScreen(window ? window->screen() : nullptr);
}

void DesktopPlatformService::followScreen(QScreen *screen)
{
    // On the first call both handles are empty, and disconnecting an empty connection does
    // nothing. Later it keeps a screen that the window has left from triggering updates.
    disconnect(m_logicalDpiConnection);
    disconnect(m_physicalDpiConnection);
    // A screen's scale factor changes along with its dots per inch; the window only says when it moves.
    if (screen) {
        m_logicalDpiConnection = connect(screen, &QScreen::logicalDotsPerInchChanged, this,
                                         &DesktopPlatformService::updateRenderScaling);
        m_physicalDpiConnection = connect(screen, &QScreen::physicalDotsPerInchChanged, this,
                                          &DesktopPlatformService::updateRenderScaling);
    }
    // Needed even when no DPI signal fires: the move itself can bring a different scale, for
    // instance from a screen at 1.0 to one at 1.5.
    updateRenderScaling();
}

void DesktopPlatformService::updateRenderScaling()
{
    QQuickWindow *window = topLevel();
    const double scaling = window && m_scalingSource ? m_scalingSource(window) : 1.0;
    // Written as a negation so that NaN is refused along with zero and negative values; NaN would
    // slip through a test for "<= 0". The fuzzy comparison hides rounding noise: a change from
    // 1.25 to 1.5 is signalled, a second 1.5 is not.
    if (!(scaling > 0) || qFuzzyCompare(scaling, m_renderScaling))
        return;
    m_renderScaling = scaling;
    Q_EMIT renderScalingChanged();
}

void DesktopPlatformService::setScalingSource(ScalingSource source)
{
    m_scalingSource = std::move(source);
    // Read at once, since no window or screen event need follow. An empty source counts as a
    // scaling of 1.0.
    updateRenderScaling();
}

void DesktopPlatformService::setLauncher(Launcher launcher)
{
    m_launcher = std::move(launcher);
}

QString DesktopPlatformService::getLocalizedString(const QString &key) const
{
    return Resources::ResourceLoader::lookUp(key);
}

QCoro::Task<bool> DesktopPlatformService::openInBrowser(QUrl address)
{
    // An empty address is invalid, and one without a scheme, such as docs/help, is relative. Both
    // are answered with false before the launcher is called.
    if (!address.isValid() || address.isRelative()) {
        qCInfo(lcPlatform) << "only absolute addresses are opened in the browser";
        co_return false;
    }
    if (!topLevel() || !m_launcher)
        co_return false;
    co_return m_launcher(address);
}

QCoro::Task<IDialogResult> DesktopPlatformService::showUnderLock(std::shared_ptr<IDialog> dialog)
{
    // The permit goes back when this frame ends, by a result or by an exception alike.
    auto permit = co_await dialogLock().lock();
    // The window is looked up after the wait for the lock, so a dialog that queued while the root
    // moved opens on the present window.
    co_return co_await dialog->showAsync(topLevel());
}

QCoro::Task<IDialogResult> DesktopPlatformService::showDialog(std::shared_ptr<IDialog> dialog)
{
    // Answered without touching the lock, so a null dialog never waits behind one that is open.
    if (!dialog)
        co_return IDialogResult::None;
    co_return co_await showUnderLock(std::move(dialog));
}

QCoro::Task<IDialogResult> DesktopPlatformService::openGenericDialog(QString title, QString primaryText,
                                                                    QString secondaryText, QString closeText,
                                                                    QVariant content)
{
    // Filled in completely before the lock is asked for; while it waits its turn, the coroutine's
    // shared pointer keeps it alive.
    auto dialog = std::make_shared<Views::Dialogs::GenericDialog>();
    dialog->setTitle(title);
    dialog->setPrimaryButtonText(primaryText);
    dialog->setSecondaryButtonText(secondaryText);
    dialog->setCloseButtonText(closeText);
    dialog->setContent(content);
    co_return co_await showUnderLock(std::move(dialog));
}

QCoro::Task<IDialogResult> DesktopPlatformService::openDialog(Dialog kind, QVariantList arguments)
{
    // Some kinds have no view on the desktop (the views hide what would ask for them). A request that comes
    // anyway is refused here, before it queues behind a dialog that is shown.
    if (!isDialogMapped(kind)) {
        const QString name = Shared::Services::Detail::kindName(kind);
        qCWarning(lcPlatform).noquote() << "no dialog is shown for" << name << "on the desktop";
        throw Shared::Services::KeyNotFoundError(QStringLiteral("No dialog is mapped for %1.").arg(name));
    }
    // Taken here and not through showUnderLock(), because the dialog is created only once its turn
    // has come. Calling that method while this permit is held would ask for the lock a second
    // time.
    auto permit = co_await dialogLock().lock();
    std::shared_ptr<IDialog> dialog = createDialog<IDialog>(kind, arguments);
    // The permit is given back on this return too, so the next dialog in the queue can go on.
    if (!dialog)
        co_return IDialogResult::None;
    co_return co_await dialog->showAsync(topLevel());
}

Version DesktopPlatformService::versionFrom(QStringView text)
{
    // Parts that the text lacks come back negative and are raised to 0: "2.5" becomes 2.5.0.0.
    // Text that does not parse gives 0.0 and no error.
    const std::optional<Version> built = Version::parse(text);
    if (!built)
        return Version(0, 0);
    return Version(built->major(), built->minor(), std::max(built->build(), 0), std::max(built->revision(), 0));
}

Version DesktopPlatformService::version() const
{
    // QStringLiteral takes only a string literal, so the build has to define TAVREL_VERSION as
    // quoted text.
    return versionFrom(QStringLiteral(TAVREL_VERSION));
}

void DesktopPlatformService::changeTheme(AppTheme theme)
{
    // Raises for a value outside the enumeration before anything changes.
    (void)Extensions::AppExtensions::toToolkitTheme(theme);
    // The choice and its effect are signalled apart. Going from System to Dark on a dark desktop
    // emits themeChanged, but updateDarkTheme() finds the same result and stays quiet.
    if (m_theme != theme) {
        m_theme = theme;
        Q_EMIT themeChanged();
    }
    updateDarkTheme();
}

void DesktopPlatformService::followColorScheme(const QDBusConnection &bus)
{
    // The assignment destroys the portal followed before, and its connection goes with it, so just
    // one bus can trigger updates.
    m_colorScheme = std::make_unique<ColorSchemePortal>(bus);
    connect(m_colorScheme.get(), &ColorSchemePortal::changed, this, &DesktopPlatformService::updateDarkTheme);
    // The value held so far may come from the palette, so it is worked out again now instead of at
    // the portal's next change.
    updateDarkTheme();
}

bool DesktopPlatformService::desktopPrefersDark() const
{
    if (m_colorScheme) {
        // A portal that has no answer returns an empty optional, and the palette below decides
        // instead.
        if (const std::optional<bool> dark = m_colorScheme->prefersDark())
            return *dark;
    }
    if (!qGuiApp)
        return false;
    // Lightness runs from 0 to 1. A window colour with all channels at 32 of 255 gives about 0.13
    // and counts as dark, white gives 1.0 and counts as light.
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

void DesktopPlatformService::updateDarkTheme()
{
    bool dark = false;
    // The desktop is asked only under Default. With Dark or Light chosen, a portal or palette
    // change arrives here and alters nothing.
    switch (Extensions::AppExtensions::toToolkitTheme(m_theme)) {
    case Extensions::AppExtensions::ToolkitTheme::Dark:
        dark = true;
        break;
    case Extensions::AppExtensions::ToolkitTheme::Light:
        dark = false;
        break;
    case Extensions::AppExtensions::ToolkitTheme::Default:
        dark = desktopPrefersDark();
        break;
    }
    // Returning before the switching flag is touched keeps the views from being told of a switch
    // that does not happen.
    if (dark == m_darkTheme)
        return;
    // The views' colour transitions are for hover and press; the new theme shows whole, in one frame.
    m_themeSwitching = true;
    // The order matters: bindings that run during darkThemeChanged must already read
    // themeSwitching as true. Clearing the flag straight afterwards works because same-thread
    // connections are called directly, within the emit.
    Q_EMIT themeSwitchingChanged();
    m_darkTheme = dark;
    Q_EMIT darkThemeChanged();
    m_themeSwitching = false;
    Q_EMIT themeSwitchingChanged();
}

bool DesktopPlatformService::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of other objects too, so the watched
    // object is checked to react once to the application's own palette event. The event is passed
    // on, not consumed.
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        updateDarkTheme();
    return PlatformService::eventFilter(watched, event);
}

void DesktopPlatformService::copyToClipboard(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

void DesktopPlatformService::goToPage(Pages page, PagesTransition transition, const QVariant &parameter)
{
    // Page and transition are both made before any member changes. If either throws, the current
    // page and the list of leaving pages stay as they were.
    std::shared_ptr<Views::Page> created = createPage<Views::Page>(page);
    std::shared_ptr<Views::Transitions::NavigationTransition> how =
        createTransition<Views::Transitions::NavigationTransition>(transition);
    // The parameter has to be in place before pageRequested, since the frame may load a view that
    // reads it at once.
    created->setParameter(parameter);
    // The replaced page is kept for its view, which may still be fading out; frameSettled() later
    // thins the list. The first navigation has no page to keep.
    if (m_currentPage)
        m_leavingPages.push_back(m_currentPage);
    m_currentPage = created;
    // The signal carries a raw pointer, which stays valid because m_currentPage already holds the
    // page.
    Q_EMIT pageRequested(created.get(), created->view(), how->animated());
}

bool DesktopPlatformService::hasTab(int tab) const
{
    return m_tabs->isTabMapped(static_cast<Tab>(tab));
}

bool DesktopPlatformService::hasDialog(int dialog) const
{
    const auto kind = static_cast<Dialog>(dialog);
    return kind == Dialog::Generic || isDialogMapped(kind);
}

void DesktopPlatformService::requestToggleFullScreen()
{
    Q_EMIT toggleFullScreenModeRequested();
}

} // namespace Tavrel::Ui::Services
