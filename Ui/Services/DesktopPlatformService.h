#pragma once

#include "Shared/Services/PlatformService.h"
#include "Ui/Views/Page.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace Tavrel::Shared::Services {
class IEntryPoint;
class TabsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Ui::Services {

// The platform as the desktop serves it: pages in the main window's frame, tabs and dialogs by kind, texts from
// the string tables, the theme, the clipboard and the system launcher. QML reaches the one instance as the
// singleton `Platform`.
class DesktopPlatformService : public Tavrel::Shared::Services::PlatformService
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Platform)
    QML_SINGLETON
    Q_PROPERTY(double renderScaling READ renderScaling NOTIFY renderScalingChanged)
    Q_PROPERTY(int theme READ themeValue NOTIFY themeChanged)
    Q_PROPERTY(bool darkTheme READ darkTheme NOTIFY themeChanged)

public:
    DesktopPlatformService(std::shared_ptr<Shared::Services::TabsService> tabs,
                           std::shared_ptr<Shared::Services::IEntryPoint> entryPoint);
    ~DesktopPlatformService() override;

    // The container's instance for QML (C++ keeps the ownership).
    static DesktopPlatformService *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    // The main window's root item, which holds the frame; set before the first page is requested.
    Q_INVOKABLE void setRoot(QQuickItem *root);
    [[nodiscard]] QQuickItem *root() const;
    [[nodiscard]] QQuickWindow *topLevel() const;

    void init() override;
    [[nodiscard]] QString getLocalizedString(const QString &key) const override;
    QCoro::Task<bool> openInBrowser(QUrl address) override;
    QCoro::Task<Shared::Models::IDialogResult> showDialog(std::shared_ptr<Shared::Services::IDialog> dialog) override;
    QCoro::Task<Shared::Models::IDialogResult> openGenericDialog(QString title, QString primaryText,
                                                                QString secondaryText, QString closeText,
                                                                QVariant content) override;
    QCoro::Task<Shared::Models::IDialogResult> openDialog(Shared::Models::Dialog kind,
                                                         QVariantList arguments) override;

    [[nodiscard]] Shared::Models::Version version() const override;
    void changeTheme(Shared::Models::AppTheme theme) override;
    Q_INVOKABLE void copyToClipboard(const QString &text) override;
    void goToPage(Shared::Models::Pages page, Shared::Models::PagesTransition transition,
                  const QVariant &parameter) override;
    [[nodiscard]] bool animationsEnabled() const override { return true; }

    [[nodiscard]] double renderScaling() const { return m_renderScaling; }
    [[nodiscard]] Shared::Models::AppTheme theme() const { return m_theme; }
    [[nodiscard]] int themeValue() const { return static_cast<int>(m_theme); }
    // Whether the views paint dark: the theme chosen, or the desktop's preference under System.
    [[nodiscard]] bool darkTheme() const;

    // The page shown (or being shown) in the frame.
    [[nodiscard]] Views::Page *currentPage() const { return m_currentPage.get(); }

    // Whether a tab or dialog kind has a view here; the views show no button for one that has not.
    Q_INVOKABLE bool hasTab(int tab) const;
    Q_INVOKABLE bool hasDialog(int dialog) const;

    // Raises toggleFullScreenModeRequested (the host page's buttons, the reader's double tap).
    Q_INVOKABLE void requestToggleFullScreen();

Q_SIGNALS:
    // The frame shows `view` with `page` as its page object.
    void pageRequested(Tavrel::Ui::Views::Page *page, const QUrl &view, bool animated);
    void renderScalingChanged();
    void themeChanged();

private:
    void updateRenderScaling();

    std::shared_ptr<Shared::Services::TabsService> m_tabs;
    std::shared_ptr<Shared::Services::IEntryPoint> m_entryPoint;
    QPointer<QQuickItem> m_root;
    // The page shown and the one before it: the old view may still be fading out and reading its page.
    std::shared_ptr<Views::Page> m_currentPage;
    std::shared_ptr<Views::Page> m_previousPage;
    Shared::Models::AppTheme m_theme = Shared::Models::AppTheme::System;
    double m_renderScaling = 1.0;
    bool m_initialised = false;
};

} // namespace Tavrel::Ui::Services
