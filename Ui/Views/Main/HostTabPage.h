#pragma once

#include "Ui/Views/Controls/ModernTab.h"
#include "Ui/Views/Page.h"

#include <QMetaObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Tavrel::Shared::Services {
class ISettingsStorageService;
class PlatformService;
class SessionService;
class SettingsService;
class TabsService;
class UpdatesService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Ui::Views::Main {

// The page of the open tabs: the tab view, the buttons that open tab kinds, full screen, the one notification
// bar, the offer to restore the last session, and the notes of a new version. What it decides lives here; the
// view only lays it out and forwards the pointer, the buttons and the keys.
//
// UI thread, except showNotification(), which any thread may call.
class HostTabPage : public Tavrel::Ui::Views::Page
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are created by the platform service")
    // The current tab and the item it contributes to the strip (null for none, or once its view is gone).
    Q_PROPERTY(Tavrel::Ui::Views::Controls::ModernTab *currentTab READ currentTab NOTIFY currentTabChanged)
    Q_PROPERTY(QObject *currentTabControl READ currentTabControl NOTIFY currentTabControlChanged)
    // The notification bar.
    Q_PROPERTY(bool notificationOpen READ notificationOpen NOTIFY notificationChanged)
    Q_PROPERTY(QString notificationTitle READ notificationTitle NOTIFY notificationChanged)
    Q_PROPERTY(QString notificationMessage READ notificationMessage NOTIFY notificationChanged)
    // 0 informational, 1 success, 2 warning, 3 error.
    Q_PROPERTY(int notificationSeverity READ notificationSeverity NOTIFY notificationChanged)
    // Whether the tab strip is in view; in full screen it is hidden (the tab view moved up) until revealed.
    Q_PROPERTY(bool stripShown READ stripShown NOTIFY stripShownChanged)
    Q_PROPERTY(double tabViewTopMargin READ tabViewTopMargin NOTIFY stripShownChanged)
    Q_PROPERTY(bool revealed READ revealed NOTIFY revealedChanged)
    Q_PROPERTY(bool immersive READ immersive NOTIFY immersiveChanged)

public:
    // Pointer positions at or above this, over the tab view in full screen, reveal the strip.
    static constexpr double revealHeight = 56.0;
    // How far the tab view moves up to hide the strip.
    static constexpr double hiddenStripOffset = -48.0;

    explicit HostTabPage(QObject *parent = nullptr);
    ~HostTabPage() override;

    [[nodiscard]] QUrl view() const override;
    // The view, known before any page is made (the start compiles it ahead).
    [[nodiscard]] static QUrl viewUrl();

    // Registers for notifications (kept start-up warnings arrive now), follows the window and the platform's
    // full-screen requests, opens the library tab (and the bookmarks tab behind it when the settings say so),
    // then checks for an update and shows what is new without waiting.
    void navigatedTo() override;
    // Ends everything navigatedTo() subscribed; notifications sent from now on are not shown.
    void navigatingFrom() override;
    [[nodiscard]] bool isShown() const { return m_shown; }

    // The steps of navigatedTo() that wait: the update check, then the notes of a new version.
    QCoro::Task<> checkUpdatesAndNews();
    // The notes of the version just installed, once, after an update (the local markers "WasUpdated" and
    // "_version").
    QCoro::Task<> showWhatsNew();

    // Shows the notification in the bar in place of any other; from any thread. A duration of 1 ms or more
    // closes it after that time, unless another one has replaced it meanwhile; below 1 it stays.
    Q_INVOKABLE void showNotification(const QString &title, const QString &content, int duration, int severity);
    // The bar's close button.
    Q_INVOKABLE void closeNotification();

    // The strip's close button: closes the tab and, when it was the current one, selects its neighbour (the one
    // after it, else the one before).
    Q_INVOKABLE void closeTab(int index);
    // The back mouse button and Alt+Left, offered to the current tab; true when the tab handled it.
    Q_INVOKABLE bool backRequested();
    // The restore tip's action: hides the tip and reopens the saved tabs behind the current one.
    Q_INVOKABLE void restoreSessionCommand();
    QCoro::Task<> restoreSession();

    // The platform's full-screen request (the strip's buttons, the reader): leaves full screen back to the
    // window state saved on entering, or saves the state and enters full screen.
    Q_INVOKABLE void toggleFullScreen();
    // The window's state changed, by us or by the window manager.
    void windowStateChanged(Qt::WindowState state);
    // The pointer moved over the tab view (y from its top).
    Q_INVOKABLE void tabViewPointerMoved(double y);
    void immersiveModeChanged(bool immersive);

    [[nodiscard]] Controls::ModernTab *currentTab() const { return m_currentTab; }
    [[nodiscard]] QObject *currentTabControl() const;
    [[nodiscard]] bool notificationOpen() const { return m_notificationOpen; }
    [[nodiscard]] QString notificationTitle() const { return m_notificationTitle; }
    [[nodiscard]] QString notificationMessage() const { return m_notificationMessage; }
    [[nodiscard]] int notificationSeverity() const { return m_notificationSeverity; }
    [[nodiscard]] bool stripShown() const { return m_stripShown; }
    [[nodiscard]] double tabViewTopMargin() const { return m_stripShown ? 0.0 : hiddenStripOffset; }
    [[nodiscard]] bool revealed() const { return m_revealed; }
    [[nodiscard]] bool immersive() const { return m_immersive; }
    // The window state that leaving full screen returns to: the last one the window had outside full screen.
    [[nodiscard]] Qt::WindowState savedWindowState() const { return m_savedWindowState; }

Q_SIGNALS:
    void currentTabChanged();
    void currentTabControlChanged();
    void notificationChanged();
    void stripShownChanged();
    void revealedChanged();
    void immersiveChanged();

private:
    void showOnThisThread(const QString &title, const QString &content, int duration, int severity);
    void followCurrentTab();
    void keepUntilViewsAreGone();
    void setStripShown(bool shown);
    void setRevealed(bool revealed);
    [[nodiscard]] QQuickWindow *topLevel() const;

    [[nodiscard]] std::shared_ptr<Shared::Services::TabsService> tabs() const { return m_tabs.lock(); }

    // Held weakly: the platform service, one of the container's services, owns the page, and a page that held
    // them would keep the whole container alive through it.
    std::weak_ptr<Shared::Services::TabsService> m_tabs;
    std::weak_ptr<Shared::Services::PlatformService> m_platform;
    std::weak_ptr<Shared::Services::SettingsService> m_settings;
    std::weak_ptr<Shared::Services::SessionService> m_session;
    std::weak_ptr<Shared::Services::UpdatesService> m_updates;
    std::weak_ptr<Shared::Services::ISettingsStorageService> m_storage;

    QList<QMetaObject::Connection> m_subscriptions;
    // Tabs whose rows are being removed from the strip, held until their views have gone.
    QList<std::shared_ptr<Shared::Services::ICustomTab>> m_leavingTabs;
    QPointer<Controls::ModernTab> m_currentTab;
    QMetaObject::Connection m_currentTabControlConnection;
    QMetaObject::Connection m_currentTabGoneConnection;
    bool m_shown = false;

    bool m_notificationOpen = false;
    QString m_notificationTitle;
    QString m_notificationMessage;
    int m_notificationSeverity = 0;
    // Counts the notifications shown, so a timer closes the bar only while its own notification is up.
    quint64 m_notificationGeneration = 0;

    Qt::WindowState m_savedWindowState = Qt::WindowNoState;
    bool m_stripShown = true;
    bool m_revealed = false;
    bool m_immersive = false;
};

} // namespace Tavrel::Ui::Views::Main
