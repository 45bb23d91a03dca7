#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Services/FilesService.h"
#include "Ui/Views/Controls/ModernPageTabItem.h"
#include "Ui/Views/Controls/ModernPageTabItems.h"
#include "Ui/Views/Controls/ModernWebView.h"
#include "tests/Support/ImageChecks.h"
#include "tests/Ui/Settings/SettingsPageFixture.h"
#include "tools/FakeServer/WebPageRoutes.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTest>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

using Ui::Views::Controls::ModernPageTabItem;
using Ui::Views::Controls::ModernWebView;

// A TLS listener on loopback whose certificate nobody trusts: it counts the browser's attempts and keeps every
// byte of a request that got through.
class UntrustedTlsServer
{
public:
    bool start()
    {
        const auto read = [](const char *name) {
            QFile file(QStringLiteral(TAVREL_SOURCE_DIR "/tests/WebView/fixtures/") + QString::fromLatin1(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(read("untrusted-loopback.crt")));
        config.setPrivateKey(QSslKey(read("untrusted-loopback.key"), QSsl::Ec));
        if (config.localCertificate().isNull() || config.privateKey().isNull())
            return false;
        m_server.setSslConfiguration(config);
        QObject::connect(&m_server, &QSslServer::startedEncryptionHandshake, &m_server, [this] { ++m_attempts; });
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket] {
                    m_received += socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                    socket->disconnectFromHost();
                });
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }

    [[nodiscard]] QString address() const { return QStringLiteral("https://127.0.0.1:%1/").arg(m_server.serverPort()); }
    [[nodiscard]] int attempts() const { return m_attempts; }
    [[nodiscard]] QByteArray received() const { return m_received; }

private:
    QSslServer m_server;
    int m_attempts = 0;
    QByteArray m_received;
};

// The settings tab's stack over the program's window, against the fake server, with the web-content page pushed
// onto it as the Server settings page pushes it; the server's page is driven in the real browser window.
class WebContentFixture : public SettingsPageFixture
{
protected:
    // The program's end writes what the browser kept: the session cookie is in the signed-in profile's
    // folder then, and in no other.
    void TearDown() override
    {
        SettingsPageFixture::TearDown();
        if (m_signedInFolder.isEmpty())
            return;
        const char *cookie = Tools::WebPageRoutes::cookieName;
        EXPECT_TRUE(fileBytes(m_signedInFolder + QStringLiteral("/Cookies")).contains(cookie));
        EXPECT_FALSE(fileBytes(m_otherFolder + QStringLiteral("/Cookies")).contains(cookie));
    }

    void startOn(const std::shared_ptr<Shared::Models::ServerProfile> &profile)
    {
        makeCurrent(profile);
        ASSERT_TRUE(start());
        openPage(QStringLiteral("Main.qml"), QStringLiteral("SettingsMain"));
    }

    // Pushes the page for `path` and waits until the browser window shows the server's page.
    void openWeb(const QString &path)
    {
        push(path);
        ASSERT_TRUE(MainWindowHarness::waitFor([&] {
            QQuickItem *shown = page();
            return shown && shown->objectName() == QLatin1String("WebContent") && shown->x() == 0
                   && shown->opacity() == 1;
        }));
        m_view = qobject_cast<ModernWebView *>(findItem(page(), QStringLiteral("WebView")));
        ASSERT_NE(m_view, nullptr);
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_view->dialog() && m_view->dialog()->isVisible(); }));
        m_dialog = m_view->dialog();
        m_browser = findItem(m_dialog->contentItem(), QStringLiteral("Browser"));
        ASSERT_NE(m_browser, nullptr);
        ASSERT_TRUE(waitForLoaded(path)) << path.toStdString() << " shows " << browserUrl().toStdString();
    }

    // The web-content page for `path` onto the stack, as the Server settings page pushes it.
    void push(const QString &path)
    {
        ModernPageTabItem entry(QStringLiteral("Web"),
                                Ui::Resources::moduleUrl(QStringLiteral("Views/Content/WebContent.qml")), path);
        m_stack.tab()->navigate(&entry);
    }

    [[nodiscard]] bool backAtStart() const
    {
        return MainWindowHarness::waitFor(
            [&] { return page() && page()->objectName() == QLatin1String("SettingsMain"); });
    }

    [[nodiscard]] QString browserUrl() const { return m_browser->property("url").toUrl().toString(); }

    [[nodiscard]] bool waitForLoaded(const QString &path) const
    {
        const QUrl wanted = m_server->url(path);
        return MainWindowHarness::waitFor(
            [&] {
                return m_browser->property("url").toUrl() == wanted && !m_browser->property("loading").toBool()
                       && m_browser->property("loadProgress").toInt() == 100;
            },
            30000);
    }

    // Runs a script in the page; it reports by setting the document's title to "<token>:<result>".
    [[nodiscard]] std::string inPage(const QString &script)
    {
        const QString token = QStringLiteral("r%1").arg(++m_scripts);
        const QString wrapped = QStringLiteral("(function(report){ %1 })(function(r){ document.title = '%2:' + r; });")
                                    .arg(script, token);
        QMetaObject::invokeMethod(m_browser, "runJavaScript", Q_ARG(QString, wrapped));
        QString result;
        const bool reported = MainWindowHarness::waitFor([&] {
            const QString title = m_browser->property("title").toString();
            if (!title.startsWith(token + QLatin1Char(':')))
                return false;
            result = title.mid(token.size() + 1);
            return true;
        });
        EXPECT_TRUE(reported) << script.toStdString();
        return result.toStdString();
    }

    // The injected style comes with the page's load: until it has hidden the server's address.
    [[nodiscard]] bool addressHidden()
    {
        return MainWindowHarness::waitFor([&] {
            return inPage(QStringLiteral("var p = document.querySelector('p.ip');"
                                         "report(p ? getComputedStyle(p).display : 'missing');"))
                   == "none";
        });
    }

    void follow(const char *linkId)
    {
        (void)inPage(QStringLiteral("document.getElementById('%1').click(); report('clicked');")
                         .arg(QString::fromLatin1(linkId)));
    }

    // Back to the settings start page; the browser window goes with the page.
    void leave()
    {
        QPointer<QQuickWindow> dialog = m_dialog;
        ASSERT_TRUE(m_stack.tab()->goBackMain());
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return dialog.isNull(); }));
        ASSERT_TRUE(backAtStart());
    }

    [[nodiscard]] QList<Tools::FakeRequest> requestsFor(const QString &path) const
    {
        QList<Tools::FakeRequest> found;
        for (const Tools::FakeRequest &request : m_server->http().requestLog()) {
            if (request.path == path)
                found.append(request);
        }
        return found;
    }

    QPointer<ModernWebView> m_view;
    QPointer<QQuickWindow> m_dialog;
    QPointer<QQuickItem> m_browser;
    int m_scripts = 0;
    QString m_signedInFolder;
    QString m_otherFolder;
};

// One start of the browser engine for the whole road (a second program window in one process is not the
// program's way): each allowed page opens in the window with the server's address hidden; links stay on the
// server's origin; "/" closes the page. Then the web login of one server profile lasts from one opening to the
// next, in that profile's own folder under the program's data, and reaches no other profile; the API key goes
// nowhere near the pages.
TEST_F(WebContentFixture, ShowsTheServersPagesOnItsOriginOnlyAndKeepsEachProfilesLogin)
{
    UntrustedTlsServer untrusted;
    ASSERT_TRUE(untrusted.start());
    const auto first = addProfile(QStringLiteral("First"));
    const auto second = addProfile(QStringLiteral("Second"));
    const auto untrustedProfile = addProfile(QStringLiteral("Untrusted"), untrusted.address());
    startOn(first);

    for (const QString &path : {QStringLiteral("/upload"), QStringLiteral("/batch"), QStringLiteral("/config"),
                               QStringLiteral("/config/plugins"), QStringLiteral("/logs")}) {
        SCOPED_TRACE(path.toStdString());
        openWeb(path);
        EXPECT_EQ(m_dialog->title(), QStringLiteral("Web View"));
        EXPECT_EQ(m_dialog->transientParent(), m_harness->window());
        EXPECT_TRUE(addressHidden());
        EXPECT_EQ(m_stack.tab()->mainBreadcrumbItems()->titles().size(), 2);
        if (path == QLatin1String("/upload")) {
            const QString folder = QDir(QStringLiteral(QT_TESTCASE_BUILDDIR "/../screenshots")).absolutePath();
            QDir().mkpath(folder);
            const QString grab = folder + QStringLiteral("/WebContent-Upload.png");
            // The page draws twice after the style came, and the window shows the frames after that.
            ASSERT_EQ(inPage(QStringLiteral("requestAnimationFrame(function(){ requestAnimationFrame(function(){"
                                            " report('drawn'); }); });")),
                      "drawn");
            QSignalSpy frames(m_dialog.data(), &QQuickWindow::frameSwapped);
            m_dialog->update();
            EXPECT_TRUE(MainWindowHarness::waitFor([&] { return frames.count() >= 2 || (m_dialog->update(), false); }));
            EXPECT_TRUE(MainWindowHarness::waitFor([&] { return saveScreenshot(m_dialog, grab) && looksDrawn(grab); }));
        }
        if (path == QLatin1String("/logs")) {
            // The user closing the window by hand leaves the page shown until the user leaves it.
            m_dialog->close();
            ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !m_dialog->isVisible(); }));
            QCoreApplication::processEvents();
            EXPECT_EQ(page()->objectName(), QStringLiteral("WebContent"));
            EXPECT_EQ(m_stack.tab()->mainBreadcrumbItems()->titles().size(), 2);
            // Another tab shown in its place takes the window away; back on it, the window shows the page again.
            QPointer<QQuickWindow> closed = m_dialog;
            // As the tab strip does it, from the event loop.
            QMetaObject::invokeMethod(m_stack.tab(), [this] { m_stack.tab()->setVisible(false); }, Qt::QueuedConnection);
            ASSERT_TRUE(MainWindowHarness::waitFor([&] { return closed.isNull() && !m_view->dialog(); }));
            QMetaObject::invokeMethod(m_stack.tab(), [this] { m_stack.tab()->setVisible(true); }, Qt::QueuedConnection);
            ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_view->dialog() && m_view->dialog()->isVisible(); }));
            m_dialog = m_view->dialog();
            m_browser = findItem(m_dialog->contentItem(), QStringLiteral("Browser"));
            ASSERT_NE(m_browser, nullptr);
            ASSERT_TRUE(waitForLoaded(path));
            EXPECT_TRUE(addressHidden());
        }
        leave();
    }

    openWeb(QStringLiteral("/upload"));
    QSignalSpy refused(m_view.data(), &ModernWebView::navigationRefused);

    // The server's other pages of the function and its login load; each hides the address again.
    for (const char *link : {"to-batch", "to-config-plugins", "to-login"}) {
        SCOPED_TRACE(link);
        const QString path =
            QStringLiteral("/") + QString::fromLatin1(link).mid(3).replace(QLatin1Char('-'), QLatin1Char('/'));
        follow(link);
        ASSERT_TRUE(waitForLoaded(path));
        EXPECT_TRUE(addressHidden());
    }
    EXPECT_EQ(refused.count(), 0);

    // Another host, another port, another scheme on this host and port: nothing is loaded.
    const QString here = m_server->url(QStringLiteral("/login")).toString();
    QUrl secure = m_server->url(QStringLiteral("/batch"));
    secure.setScheme(QStringLiteral("https"));
    const QList<QPair<QString, QString>> elsewhere{
        {QStringLiteral("to-other-host"), QStringLiteral("localhost")},
        {QStringLiteral("to-other-port"), QString::number(m_server->port() + 1)},
        {QString(), secure.toString()},
    };
    for (const auto &[link, mark] : elsewhere) {
        SCOPED_TRACE(mark.toStdString());
        refused.clear();
        if (link.isEmpty())
            (void)inPage(QStringLiteral("location.href = '%1'; report('sent');").arg(mark));
        else
            follow(link.toLatin1().constData());
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return refused.count() == 1; }));
        EXPECT_TRUE(refused.first().first().toUrl().toString().contains(mark));
        EXPECT_EQ(browserUrl(), here);
    }
    for (const Tools::FakeRequest &request : m_server->http().requestLog())
        EXPECT_FALSE(request.header("Host").startsWith("localhost")) << request.path.toStdString();

    // Another page of the server leads back to the start page, without ever being asked for.
    ASSERT_EQ(browserUrl(), m_server->url(QStringLiteral("/login")).toString());
    follow("to-stats");
    ASSERT_TRUE(waitForLoaded(QStringLiteral("/upload")));
    EXPECT_TRUE(requestsFor(QStringLiteral("/stats")).isEmpty());

    // A link into a new window, clicked as the user clicks it: the request comes and no window opens.
    const int windows = QGuiApplication::topLevelWindows().size();
    QSignalSpy newWindows(m_browser.data(), SIGNAL(newWindowRequested(QQuickWebEngineNewWindowRequest *)));
    const QJsonObject box = QJsonDocument::fromJson(
                                inPage(QStringLiteral("report(JSON.stringify(document.getElementById('to-new-window')"
                                                      ".getBoundingClientRect()));"))
                                    .c_str())
                                .object();
    const auto number = [&box](const char *name) { return box.value(QString::fromLatin1(name)).toDouble(); };
    const QPointF centre(number("x") + number("width") / 2, number("y") + number("height") / 2);
    QTest::mouseClick(m_dialog, Qt::LeftButton, Qt::NoModifier, m_browser->mapToScene(centre).toPoint());
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return newWindows.count() == 1; }));
    QTest::qWait(200);
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), windows);
    EXPECT_EQ(browserUrl(), m_server->url(QStringLiteral("/upload")).toString());

    // The page's questions for notifications and the location are answered no.
    EXPECT_EQ(inPage(QStringLiteral("Notification.requestPermission().then(report);")), "denied");
    EXPECT_EQ(inPage(QStringLiteral("navigator.geolocation.getCurrentPosition(function(){ report('granted'); },"
                                    " function(e){ report(e.code === e.PERMISSION_DENIED ? 'denied' : e.code); });")),
              "denied");

    // The home page closes the page: the stack is back at its start and the window is gone.
    m_server->http().clearRequestLog();
    QPointer<QQuickWindow> dialog = m_dialog;
    follow("to-home");
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return dialog.isNull(); }));
    ASSERT_TRUE(backAtStart());
    EXPECT_EQ(m_stack.tab()->mainBreadcrumbItems()->titles().size(), 1);
    EXPECT_TRUE(requestsFor(QStringLiteral("/")).isEmpty());

    openWeb(QStringLiteral("/login"));
    EXPECT_EQ(inPage(QStringLiteral("report(document.getElementById('session').textContent);")),
              "Not signed in");
    (void)inPage(QStringLiteral("document.getElementById('login').submit(); report('sent');"));
    ASSERT_TRUE(waitForLoaded(QStringLiteral("/upload")));
    EXPECT_EQ(inPage(QStringLiteral("report(document.getElementById('session').textContent);")),
              "Signed in");
    leave();

    openWeb(QStringLiteral("/upload"));
    EXPECT_EQ(inPage(QStringLiteral("report(document.getElementById('session').textContent);")),
              "Signed in");
    // The browser keeps the login on disk, in the profile's folder under the program's data.
    auto *profile = m_browser->property("profile").value<QObject *>();
    ASSERT_NE(profile, nullptr);
    const QString folder = ModernWebView::storageFolder(Ui::Services::FilesService().localFolder(), first->uid());
    EXPECT_EQ(profile->property("persistentStoragePath").toString(), folder);
    EXPECT_FALSE(profile->property("offTheRecord").toBool());
    leave();

    settings()->setProfile(settings()->profiles().at(1));
    ASSERT_EQ(settings()->profile()->uid(), second->uid());
    openWeb(QStringLiteral("/upload"));
    EXPECT_EQ(inPage(QStringLiteral("report(document.getElementById('session').textContent);")),
              "Not signed in");
    leave();

    // A certificate that does not hold is refused: the browser reaches the server and sends it nothing.
    settings()->setProfile(settings()->profiles().at(2));
    ASSERT_EQ(settings()->profile()->uid(), untrustedProfile->uid());
    push(QStringLiteral("/upload"));
    const QUrl refusedPage(untrusted.address() + QStringLiteral("upload"));
    ASSERT_TRUE(MainWindowHarness::waitFor(
        [&] {
            auto *view = qobject_cast<ModernWebView *>(findItem(page(), QStringLiteral("WebView")));
            QQuickWindow *window = view ? view->dialog() : nullptr;
            QQuickItem *browser = window ? findItem(window->contentItem(), QStringLiteral("Browser")) : nullptr;
            return browser && untrusted.attempts() > 0 && browser->property("url").toUrl() == refusedPage
                   && !browser->property("loading").toBool();
        },
        30000));
    EXPECT_EQ(untrusted.received(), QByteArray());

    const QByteArray key = m_server->apiKey().toUtf8();
    for (const Tools::FakeRequest &request : m_server->http().requestLog()) {
        if (request.path.startsWith(QLatin1String("/api")))
            continue;
        SCOPED_TRACE(request.target.toStdString());
        EXPECT_FALSE(request.hasHeader("Authorization"));
        EXPECT_FALSE(request.target.contains(key));
        for (const auto &[name, value] : request.headers)
            EXPECT_FALSE(value.contains(key) || value.contains(key.toBase64())) << name.toStdString();
        EXPECT_FALSE(request.body.contains(key));
    }

    m_signedInFolder = folder;
    m_otherFolder = ModernWebView::storageFolder(Ui::Services::FilesService().localFolder(), second->uid());
}

} // namespace
} // namespace Tavrel::Testing
