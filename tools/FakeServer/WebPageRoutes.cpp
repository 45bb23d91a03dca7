#include "tools/FakeServer/WebPageRoutes.h"

#include <QUrl>

namespace Tavrel::Tools {

namespace {

struct WebPage
{
    QString path;
    QString title;
};

const QList<WebPage> &webPages()
{
    static const QList<WebPage> pages{
        {QStringLiteral("/upload"), QStringLiteral("Add Archives")},
        {QStringLiteral("/batch"), QStringLiteral("Batch Operations")},
        {QStringLiteral("/config"), QStringLiteral("Configuration")},
        {QStringLiteral("/config/plugins"), QStringLiteral("Plugin Configuration")},
        {QStringLiteral("/logs"), QStringLiteral("Logs")},
        {QStringLiteral("/login"), QStringLiteral("Login")},
    };
    return pages;
}

// Looks for the exact name=value pair among the cookies. Browsers join cookies with "; ", so each
// piece is trimmed before it is compared.
bool signedIn(const FakeRequest &request)
{
    const QByteArray wanted = QByteArray(WebPageRoutes::cookieName) + '=' + WebPageRoutes::cookieValue;
    for (const QByteArray &cookie : request.header("Cookie").split(';')) {
        if (cookie.trimmed() == wanted)
            return true;
    }
    return false;
}

QString link(const QString &id, const QString &href, const QString &text, const QString &target = {})
{
    // Without a target the attribute is left out completely, so the link opens in the same window.
    const QString opens = target.isEmpty() ? QString() : QStringLiteral(" target=\"%1\"").arg(target);
    return QStringLiteral("<li><a id=\"%1\" href=\"%2\"%3>%4</a></li>")
        .arg(id, href.toHtmlEscaped(), opens, text.toHtmlEscaped());
}

FakeResponse page(const FakeRouteContext &context, const FakeRequest &request, const WebPage &shown)
{
    const QString prefix = context.settings().urlPrefix;
    // The address the browser used, so that the links off the server name a real other host and port.
    QUrl here(QStringLiteral("http://") + QString::fromLatin1(request.header("Host")));
    if (!here.isValid() || here.host().isEmpty())
        here = QUrl(QStringLiteral("http://127.0.0.1"));
    QUrl otherHost = here;
    otherHost.setHost(here.host() == QLatin1String("localhost") ? QStringLiteral("127.0.0.1")
                                                                : QStringLiteral("localhost"));
    otherHost.setPath(prefix + shown.path);
    QUrl otherPort = here;
    // Takes the next port, with 80 assumed when the address names none: 3000 gives 3001, and no
    // port gives 81. Port 65535 is the highest there is, so it steps down to 65534.
    otherPort.setPort(here.port(80) == 65535 ? 65534 : here.port(80) + 1);
    otherPort.setPath(prefix + shown.path);

    QString body = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head><body>"
                                  "<h1>%1</h1><p class=\"ip\" id=\"ip\">Server address: %2</p>"
                                  "<p id=\"session\">%3</p><ul>")
                       .arg(shown.title.toHtmlEscaped(), here.authority().toHtmlEscaped(),
                            signedIn(request) ? QStringLiteral("Signed in") : QStringLiteral("Not signed in"));
    for (const WebPage &other : webPages()) {
        // Slashes become dashes, so /config/plugins gets the id "to-config-plugins".
        const QString id = QStringLiteral("to") + QString(other.path).replace(QLatin1Char('/'), QLatin1Char('-'));
        body += link(id, prefix + other.path, other.title);
    }
    body += link(QStringLiteral("to-home"), prefix + QStringLiteral("/"), QStringLiteral("Return to Library"));
    body += link(QStringLiteral("to-stats"), prefix + QStringLiteral("/stats"), QStringLiteral("Statistics"));
    body += link(QStringLiteral("to-other-host"), otherHost.toString(), QStringLiteral("This page on another host"));
    body += link(QStringLiteral("to-other-port"), otherPort.toString(), QStringLiteral("This page on another port"));
    body += link(QStringLiteral("to-new-window"), prefix + QStringLiteral("/batch"),
                 QStringLiteral("Batch in a new window"), QStringLiteral("_blank"));
    body += QStringLiteral("</ul>");
    // Only the login page gets the form. Its hidden field sends the browser on to the upload page
    // after signing in.
    if (shown.path == QLatin1String("/login")) {
        body += QStringLiteral("<form id=\"login\" method=\"post\" action=\"%1/login\">"
                               "<input type=\"password\" name=\"password\">"
                               "<input type=\"hidden\" name=\"redirect\" value=\"%1/upload\">"
                               "<input type=\"submit\" value=\"Login\"></form>")
                    .arg(prefix.toHtmlEscaped());
    }
    body += QStringLiteral("</body></html>");
    return FakeResponse::html(body.toUtf8());
}

} // namespace

void WebPageRoutes::install(FakeRouteContext &context)
{
    FakeRouteContext *ctx = &context;
    using Access = FakeRouteContext::Access;
    for (const WebPage &shown : webPages()) {
        // The page is captured by value, so the handler does not depend on the loop variable.
        ctx->add("GET", shown.path, Access::Open, [ctx, shown](const FakeRequest &request, const FakeRequestParams &) {
            return page(*ctx, request, shown);
        });
    }
    // Registered apart from the list because page() adds the link to /stats itself; an entry in
    // webPages() would make that link appear twice.
    const WebPage stats{QStringLiteral("/stats"), QStringLiteral("Statistics")};
    ctx->add("GET", stats.path, Access::Open, [ctx, stats](const FakeRequest &request, const FakeRequestParams &) {
        return page(*ctx, request, stats);
    });
    const auto signIn = [ctx](const FakeRequest &, const FakeRequestParams &params) {
        // Browsers read a target starting with "//" as another host, so it is replaced by the
        // library page, as is a target that does not start with a slash or is missing.
        QString target = params.text(QStringLiteral("redirect"));
        // Only a path of this server.
        if (!target.startsWith(QLatin1Char('/')) || target.startsWith(QLatin1String("//")))
            target = ctx->settings().urlPrefix + QStringLiteral("/");
        FakeResponse response = FakeResponse::empty(302);
        response.setHeader(QByteArrayLiteral("Location"), target.toUtf8());
        // Path=/ makes the browser send the cookie with requests for all paths of this host, not
        // just those next to the login page.
        response.setHeader(QByteArrayLiteral("Set-Cookie"),
                           QByteArray(cookieName) + '=' + cookieValue + "; Path=/; HttpOnly");
        return response;
    };
    ctx->add("POST", QStringLiteral("/login"), Access::Open, signIn);
}

} // namespace Tavrel::Tools
