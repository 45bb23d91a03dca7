/*
 * Checks the server's HTML pages and its sign-in form through real requests to a running fake
 * server. The fixture supplies the server and the request helpers, and href picks link addresses
 * out of the returned page so that they can be taken apart as URLs. The sign-in test then covers
 * both halves of the session: the cookie handed out by the form, and a page that reads the same
 * cookie back.
 */
#include "tests/tools/FakeServerFixture.h"
#include "tools/FakeServer/WebPageRoutes.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

using Tools::WebPageRoutes;

class WebPageRoutesTest : public FakeServerFixture
{
protected:
    // The address of the link with that id on the page.
    [[nodiscard]] static QString href(const QByteArray &page, const char *id)
    {
        // The pattern needs id directly followed by href with one space between them. A link that
        // is missing or written in another order gives an empty string, so the comparison in the
        // test fails instead of passing by accident.
        const QRegularExpression link(QStringLiteral("id=\"%1\" href=\"([^\"]*)\"").arg(QString::fromLatin1(id)));
        return link.match(QString::fromUtf8(page)).captured(1);
    }
};

TEST_F(WebPageRoutesTest, EachPageShowsTheAddressParagraphAndLinksOffTheServer)
{
    for (const char *path : {"/upload", "/batch", "/config", "/config/plugins", "/logs", "/login", "/stats"}) {
        SCOPED_TRACE(path);
        const HttpResult page = get(QString::fromLatin1(path));
        ASSERT_EQ(page.status, 200);
        EXPECT_TRUE(page.header("Content-Type").startsWith("text/html"));
        EXPECT_TRUE(page.body.contains("<p class=\"ip\""));
        EXPECT_TRUE(page.body.contains("Not signed in"));
        const QUrl otherHost(href(page.body, "to-other-host"));
        EXPECT_EQ(otherHost.host(), QStringLiteral("localhost"));
        EXPECT_EQ(otherHost.port(), server().port());
        const QUrl otherPort(href(page.body, "to-other-port"));
        EXPECT_EQ(otherPort.host(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(otherPort.port(), server().port() + 1);
        EXPECT_EQ(href(page.body, "to-home"), QStringLiteral("/"));
    }
}

TEST_F(WebPageRoutesTest, SigningInSetsTheSessionCookieAndGoesBackOnlyToThisServer)
{
    const HttpResult signedIn = call("POST", QStringLiteral("/login"), false, "password=x&redirect=%2Fbatch",
                                     "application/x-www-form-urlencoded");
    EXPECT_EQ(signedIn.status, 302);
    EXPECT_EQ(signedIn.header("Location"), "/batch");
    EXPECT_TRUE(signedIn.header("Set-Cookie").startsWith(QByteArray(WebPageRoutes::cookieName) + '='
                                                         + WebPageRoutes::cookieValue));
    // Once decoded, these are an absolute URL, an address that starts with two slashes and names
    // another host, and an empty value. The second shows why a check for a leading slash alone
    // would not do.
    for (const char *elsewhere : {"http%3A%2F%2Flocalhost%2F", "%2F%2Fevil.example%2F", ""}) {
        SCOPED_TRACE(elsewhere);
        const HttpResult refused = call("POST", QStringLiteral("/login"), false,
                                        QByteArray("password=x&redirect=") + elsewhere,
                                        "application/x-www-form-urlencoded");
        EXPECT_EQ(refused.header("Location"), "/");
    }

    BlockingHttp browser;
    // The session cookie stands behind an unrelated pair, so the server has to find it within the
    // header and cannot compare the whole header with one value.
    const HttpResult page = browser.get(url(QStringLiteral("/upload")),
                                        {{"Cookie", QByteArray("a=b; ") + WebPageRoutes::cookieName + '='
                                                        + WebPageRoutes::cookieValue}});
    EXPECT_TRUE(page.body.contains("Signed in")) << page.body.constData();
}

} // namespace
} // namespace Tavrel::Testing
