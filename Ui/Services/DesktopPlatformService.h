#pragma once

#include "Shared/Services/PlatformService.h"
#include "Ui/Extensions/AppExtensions.h"
#include "Ui/Views/Page.h"

#include <QMetaObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

class QDBusConnection;
class QScreen;

namespace Tavrel::Shared::Services {
class IEntryPoint;
class TabsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Ui::Services {

class ColorSchemePortal;

// The platform as the desktop serves it: pages in the main window's frame, tabs and dialogs by kind, texts from
// the string tables, the theme, the clipboard and the system launcher. QML reaches the one instance as the
// singleton `Platform`.
//
// Every operation runs on the UI thread. Dialogs are shown one at a time under the base's dialog lock, which
// each dialog operation gives back on every way out, a failing dialog included.
class DesktopPlatformService : public Tavrel::Shared::Services::PlatformService
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Platform)
    QML_SINGLETON
    Q_PROPERTY(double renderScaling READ renderScaling NOTIFY renderScalingChanged)
    Q_PROPERTY(int theme READ themeValue NOTIFY themeChanged)
    Q_PROPERTY(bool darkTheme READ darkTheme NOTIFY darkThemeChanged)
    // True only while the views take a new theme.
    Q_PROPERTY(bool themeSwitching READ themeSwitching NOTIFY themeSwitchingChanged)

public:
    // Hands an absolute address to the desktop's handler; true when it took it.
    using Launcher = std::function<bool(const QUrl &)>;
    // The device pixels per layout unit of a window.
    using ScalingSource = std::function<double(QQuickWindow *)>;

    // The entry point marks the running program; its version is the build's (TAVREL_VERSION), so nothing more
    // is read from it.
    DesktopPlatformService(std::shared_ptr<Shared::Services::TabsService> tabs,
                           std::shared_ptr<Shared::Services::IEntryPoint> entryPoint);
    ~DesktopPlatformService() override;

    // The container's instance for QML (C++ keeps the ownership).
    static DesktopPlatformService *create(QQmlEngine *engine, QJSEngine *scriptEngine);
    // The container's platform when it is this one; null before the container is built or without a platform
    // in it (some tests). UI thread.
    [[nodiscard]] static DesktopPlatformService *current();

    // The main window's root item, which holds the frame; set before the first page is requested.
    Q_INVOKABLE void setRoot(QQuickItem *root);
    // The frame ended its transitions: the pages replaced before the last one may go with their views.
    Q_INVOKABLE void frameSettled();
    [[nodiscard]] QQuickItem *root() const;
    [[nodiscard]] QQuickWindow *topLevel() const;

    // Maps the tabs, the dialogs and the two symbols, and follows the main window's render scaling.
    void init() override;
    [[nodiscard]] QString getLocalizedString(const QString &key) const override;
    // Absolute addresses only; false for a relative one or without a window to launch from.
    QCoro::Task<bool> openInBrowser(QUrl address) override;
    QCoro::Task<Shared::Models::IDialogResult> showDialog(std::shared_ptr<Shared::Services::IDialog> dialog) override;
    QCoro::Task<Shared::Models::IDialogResult> openGenericDialog(QString title, QString primaryText,
                                                                QString secondaryText, QString closeText,
                                                                QVariant content) override;
    // A kind without a dialog here raises KeyNotFoundError to the caller before anything waits for the lock.
    QCoro::Task<Shared::Models::IDialogResult> openDialog(Shared::Models::Dialog kind,
                                                         QVariantList arguments) override;

    // The program's version from the build, four numbers; 0.0 when the build carries none.
    [[nodiscard]] Shared::Models::Version version() const override;
    // A version text of the build as four numbers (missing parts are 0); 0.0 when it is no version.
    [[nodiscard]] static Shared::Models::Version versionFrom(QStringView text);
    // Raises NotImplementedError (AppExtensions::toToolkitTheme) for a value that is no AppTheme.
    void changeTheme(Shared::Models::AppTheme theme) override;
    Q_INVOKABLE void copyToClipboard(const QString &text) override;
    void goToPage(Shared::Models::Pages page, Shared::Models::PagesTransition transition,
                  const QVariant &parameter) override;
    [[nodiscard]] bool animationsEnabled() const override { return true; }

    [[nodiscard]] double renderScaling() const { return m_renderScaling; }
    [[nodiscard]] Shared::Models::AppTheme theme() const { return m_theme; }
    [[nodiscard]] int themeValue() const { return static_cast<int>(m_theme); }
    // Whether the views paint dark: the theme chosen, or under System the desktop's preference: the desktop
    // portal's colour scheme when one follows it (followColorScheme()) and it tells one, else the application
    // palette, whose dark window colour counts as dark.
    [[nodiscard]] bool darkTheme() const { return m_darkTheme; }
    // Follows the desktop portal's colour scheme on that bus from now on (the program's session bus; a private
    // one in tests), in place of any bus followed before.
    void followColorScheme(const QDBusConnection &bus);
    // What follows the portal, or null while nothing does.
    [[nodiscard]] ColorSchemePortal *colorScheme() const { return m_colorScheme.get(); }
    [[nodiscard]] bool themeSwitching() const { return m_themeSwitching; }

    // The page shown (or being shown) in the frame.
    [[nodiscard]] Views::Page *currentPage() const { return m_currentPage.get(); }

    // Whether a tab or dialog kind has a view here; the views show no button for one that has not. Generic
    // has one, though it is served by openGenericDialog() and not by the dialog map.
    Q_INVOKABLE bool hasTab(int tab) const;
    Q_INVOKABLE bool hasDialog(int dialog) const;

    // Raises toggleFullScreenModeRequested (the host page's buttons, the reader's double tap).
    Q_INVOKABLE void requestToggleFullScreen();

    // Seams for tests, which must not open a browser or need a second screen.
    void setLauncher(Launcher launcher);
    void setScalingSource(ScalingSource source);

Q_SIGNALS:
    // The frame shows `view` with `page` as its page object.
    void pageRequested(Tavrel::Ui::Views::Page *page, const QUrl &view, bool animated);
    void renderScalingChanged();
    void themeChanged();
    void darkThemeChanged();
    void themeSwitchingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<Shared::Models::IDialogResult> showUnderLock(std::shared_ptr<Shared::Services::IDialog> dialog);
    void attachToWindow();
    void followScreen(QScreen *screen);
    void updateRenderScaling();
    void updateDarkTheme();
    [[nodiscard]] bool desktopPrefersDark() const;

    std::shared_ptr<Shared::Services::TabsService> m_tabs;
    QPointer<QQuickItem> m_root;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_rootWindowConnection;
    QMetaObject::Connection m_screenChangedConnection;
    QMetaObject::Connection m_logicalDpiConnection;
    QMetaObject::Connection m_physicalDpiConnection;
    // The page shown, the one it replaced, and any replaced before the frame last stood still: their views may
    // still be fading out and reading them (a fast loading page is replaced before the view it replaced is gone).
    std::shared_ptr<Views::Page> m_currentPage;
    std::vector<std::shared_ptr<Views::Page>> m_leavingPages;
    Launcher m_launcher;
    ScalingSource m_scalingSource;
    std::unique_ptr<ColorSchemePortal> m_colorScheme;
    Shared::Models::AppTheme m_theme = Shared::Models::AppTheme::System;
    bool m_darkTheme = false;
    bool m_themeSwitching = false;
    double m_renderScaling = 1.0;
    bool m_initialised = false;
};

} // namespace Tavrel::Ui::Services
