/*
 * Checks that ArchivesProvider fetches page images and thumbnails from its own server alone, and
 * that page paths still work when that server sits under a sub-path. The first two tests run a
 * second HTTP listener beside the fake library server. Their cases make one provider call, then
 * look at both its result and the request logs, so a request that leaked out is seen even when the
 * call yields nothing. Logs and faults outlive a case, which is why the loops clear them first.
 * The last test follows a page path from the page list back into an image request.
 */
#include "Shared/Providers/ArchivesProvider.h"
#include "tests/Shared/Providers/ProvidersFixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Providers;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;

namespace {

// Addresses the server hands out (page paths) or sends us to (redirects) must not take the API key to another
// origin. A second server on another port stands for the other host.
class PageOriginTest : public ProvidersFixture
{
protected:
    void SetUp() override
    {
        ProvidersFixture::SetUp();
        m_other = std::make_unique<FakeHttpServer>();
        // The body is labelled as a picture so that a leaked request would come back as a usable
        // image and fail the result check too, not just the log check.
        m_other->route("GET", QStringLiteral("/{*rest}"), [](const FakeRequest &) {
            return FakeResponse::bytes(QByteArrayLiteral("not the server's page"), "image/jpeg");
        });
        ASSERT_TRUE(m_other->start());
    }

    void TearDown() override
    {
        m_other.reset();
        ProvidersFixture::TearDown();
    }

    // Keeps "/" unescaped, so the folders inside the page path stay readable while other reserved
    // characters are percent-encoded. The index must be within the archive's page list.
    [[nodiscard]] QString pagePath(int index = 0) const
    {
        const FakeArchive archive = firstArchive();
        const FakePage page = m_server->files().pages(archive).at(index);
        return QStringLiteral("/api/archives/") + archive.id + QStringLiteral("/page?path=")
            + QString::fromLatin1(QUrl::toPercentEncoding(page.path, "/"));
    }
    // Reads the expected bytes straight from the fake file store, so asking for them adds nothing
    // to the request log that the tests count.
    [[nodiscard]] QByteArray pageBytes(int index = 0) const
    {
        const FakeArchive archive = firstArchive();
        return m_server->files().pageBytes(archive, m_server->files().pages(archive).at(index));
    }
    // The path must begin with "/", since it directly follows the port. It is appended after arg()
    // has run, so percent escapes in it are not taken for place markers.
    [[nodiscard]] QString elsewhere(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_other->port()) + path;
    }

    std::unique_ptr<FakeHttpServer> m_other;
};

TEST_F(PageOriginTest, PathsOnAnotherOriginAreNeverAskedFor)
{
    const quint16 port = server().port();
    const QString path = pagePath();
    struct Case
    {
        const char *name;
        QString path;
        bool served;
    };
    const Case cases[] = {
        {"server path", path, true},
        {"own origin written out", QStringLiteral("http://127.0.0.1:%1").arg(port) + path, true},
        {"another port", elsewhere(path), false},
        {"network-path reference", QStringLiteral("//127.0.0.1:%1").arg(m_other->port()) + path, false},
        {"another scheme", QStringLiteral("https://127.0.0.1:%1").arg(port) + path, false},
        {"another host name", QStringLiteral("http://localhost:%1").arg(port) + path, false},
        {"credentials for another host",
         QStringLiteral("http://127.0.0.1:%1@127.0.0.1:%2").arg(port).arg(m_other->port()) + path, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server().http().clearRequestLog();
        m_other->clearRequestLog();
        const auto bytes = run(ArchivesProvider::getImage(c.path));
        EXPECT_EQ(bytes.has_value(), c.served);
        if (c.served) {
            EXPECT_EQ(*bytes, pageBytes());
            EXPECT_EQ(requests().size(), 1);
        } else {
            EXPECT_TRUE(requests().isEmpty());
        }
        EXPECT_TRUE(m_other->requestLog().isEmpty());
    }
    // The notification log is not cleared in the loop, so this one check covers the refused cases
    // as well.
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(PageOriginTest, RedirectsKeepTheKeyAtHome)
{
    struct Case
    {
        const char *name;
        QString pattern;  // the route that redirects
        QString target;   // where to
        bool served;      // the call yields the server's own bytes
    };
    const QString pageRoute = QStringLiteral("/api/archives/{id}/page");
    const QString thumbnailRoute = QStringLiteral("/api/archives/{id}/thumbnail");
    const QString otherName = QStringLiteral("http://localhost:%1").arg(server().port());
    const Case cases[] = {
        // Refused at the redirect: nothing goes there, not even without the key.
        {"page to another server", pageRoute, elsewhere(QStringLiteral("/page.jpg")), false},
        {"thumbnail to another server", thumbnailRoute, elsewhere(QStringLiteral("/thumb.jpg")), false},
        {"page to this server under another name", pageRoute, otherName + pagePath(1), false},
        {"thumbnail to this server under another name", thumbnailRoute,
         otherName + QStringLiteral("/api/archives/") + firstArchive().id + QStringLiteral("/thumbnail?page=0"), false},
        {"page to another page here", pageRoute, pagePath(1), true},
    };
    library().updateArchive(firstArchive().id, [](FakeArchive &a) { a.thumbnailReady = true; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server().http().clearFaults();
        server().http().clearRequestLog();
        m_other->clearRequestLog();
        Fault redirect;
        redirect.redirectTo = c.target;
        // Once is enough and needed: the last case lands on the same route it was sent away from,
        // and a lasting fault would redirect the second request again.
        redirect.times = 1;
        server().http().addFault("GET", c.pattern, redirect);

        const bool thumbnail = c.pattern.endsWith(QLatin1String("thumbnail"));
        bool served = false;
        if (thumbnail) {
            const auto result = run(ArchivesProvider::getThumbnail(firstArchive().id, 0));
            served = result.has_value();
        } else {
            const auto bytes = run(ArchivesProvider::getImage(pagePath(0)));
            served = bytes.has_value();
            if (bytes) {
                // Page 0 was asked for, so the bytes of page 1 show that the redirect was
                // followed.
                EXPECT_EQ(*bytes, pageBytes(1));
            }
        }
        EXPECT_EQ(served, c.served);

        // Every request here carried the key; none elsewhere did.
        for (const FakeRequest &request : requests())
            EXPECT_EQ(request.header("Authorization"), server().authorizationHeader());
        EXPECT_TRUE(m_other->requestLog().isEmpty());
        // Two requests are the redirected one and its target. For "localhost" targets this count
        // is what proves the refusal, because a followed redirect would show up in this server's
        // log, not in the other's.
        EXPECT_EQ(requests().size(), c.served ? 2 : 1);
    }
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

// A server under a sub-path writes its page paths with that prefix.
class PrefixedServerTest : public ProvidersFixture
{
protected:
    void adjust(FakeLanraragiServer::Options &options) override { options.settings.urlPrefix = QStringLiteral("/lrr"); }
};

TEST_F(PrefixedServerTest, PagePathsDoNotRepeatThePrefix)
{
    ASSERT_TRUE(server().baseUrl().path().startsWith(QLatin1String("/lrr")));
    const FakeArchive archive = firstArchive();
    const auto images = run(ArchivesProvider::extractArchive(archive.id));
    ASSERT_TRUE(images);
    EXPECT_EQ(lastRequest().target, QByteArray("/lrr/api/archives/") + archive.id.toLatin1() + "/files");
    ASSERT_FALSE(images->pages.isEmpty());
    // The listed path already carries the prefix. Simply joined to the base address it would
    // become "/lrr/lrr/api/...".
    ASSERT_TRUE(images->pages.first().startsWith(QLatin1String("/lrr/api/")));

    const auto bytes = run(ArchivesProvider::getImage(images->pages.first()));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, server().files().pageBytes(archive, server().files().pages(archive).first()));
    // Compares the whole target, so the percent-encoding must survive unchanged along with the
    // single prefix.
    EXPECT_EQ(QString::fromLatin1(lastRequest().target), images->pages.first());
}

} // namespace
