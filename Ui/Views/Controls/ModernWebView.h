#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views::Controls {

// One of the server's own web pages (upload, batch, settings, plug-ins, logs), shown in a browser window of its
// own while this item is shown. The window keeps the user on that function's pages of the server it was opened
// on: another origin (scheme, host or port) is never loaded, the server's login page is, its home page "/" asks
// the owner to close the page (closeRequested), and another page of the server leads back to the start page
// once. It opens no new windows, accepts no bad certificate, grants no permission, and hides the server's
// "p.ip" paragraph after every load. Its cookies live per server profile in the program's data folder, so a
// web login lasts and never reaches another server's profile.
//
// The window is ModernWebViewDialog.qml; it asks navigationStarting() before every navigation.
//
// UI thread.
class ModernWebView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // "Loading..." while a start page outside the allowed paths loads; empty after every successful load.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QUrl startUri READ startUri NOTIFY startUriChanged)
    Q_PROPERTY(bool allowedPageReached READ allowedPageReached NOTIFY allowedPageReachedChanged)
    // The browser window, present while the item is shown.
    Q_PROPERTY(QQuickWindow *dialog READ dialog NOTIFY dialogChanged)
    // The script the window runs after each successful load.
    Q_PROPERTY(QString styleScript READ styleScript CONSTANT)

public:
    explicit ModernWebView(QQuickItem *parent = nullptr);
    ~ModernWebView() override;

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QUrl startUri() const { return m_startUri; }
    [[nodiscard]] bool allowedPageReached() const { return m_allowedPageReached; }
    [[nodiscard]] QQuickWindow *dialog() const { return m_dialog; }
    [[nodiscard]] static QString styleScript();

    [[nodiscard]] static const QStringList &allowedPaths();
    // Scheme, host and effective port alike.
    [[nodiscard]] static bool sameOrigin(const QUrl &a, const QUrl &b);
    // Where the browser keeps a server profile's cookies and storage; empty for a profile id that is no
    // plain id (its pages then keep nothing).
    [[nodiscard]] static QString storageFolder(const QString &dataFolder, const QString &profileUid);

    // Opens `address`; an address that is not an absolute http(s) one is ignored.
    Q_INVOKABLE void navigate(const QString &address);
    // The window's question before a navigation to `uri`: true cancels it. A frame inside the page is only
    // kept on the origin.
    Q_INVOKABLE bool navigationStarting(const QUrl &uri, bool mainFrame = true);
    // The window's report that a page finished loading.
    Q_INVOKABLE void navigationCompleted(bool succeeded);

Q_SIGNALS:
    void titleChanged();
    void startUriChanged();
    void allowedPageReachedChanged();
    void dialogChanged();
    // The server's home page was asked for: the owner leaves the page.
    void closeRequested();
    void navigationRefused(const QUrl &uri);

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void setTitle(const QString &title);
    void setAllowedPageReached(bool reached);
    void giveSource(const QUrl &source);
    bool refuse(const QUrl &uri);
    // Shown in a window: the browser window is made; else it goes.
    void followShown();
    void openDialog();
    void closeDialog();
    // The browser profile of the current server profile (a WebEngineProfile of the engine's QML module).
    [[nodiscard]] QObject *profile();

    QString m_title;
    QUrl m_startUri;
    bool m_allowedPageReached = false;
    QUrl m_pendingSource;
    QPointer<QQuickWindow> m_dialog;
    bool m_openQueued = false;
};

} // namespace Tavrel::Ui::Views::Controls
