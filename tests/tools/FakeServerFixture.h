#pragma once

#include "tests/tools/BlockingHttp.h"
#include "tools/FakeServer/FakeLanraragiServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {

// A started fake server with a small library of small pages, and a blocking client for it. Jobs end only by
// polls (two), so tests step through them without depending on time.
class FakeServerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tools::FakeLanraragiServer::Options options;
        options.library.seed = 5;
        options.library.archives = 30;
        options.library.minPages = 3;
        options.library.maxPages = 8;
        options.files.pageSize = QSize(120, 180);
        options.jobs.pollsToFinish = 2;
        options.jobs.finishAfter = std::chrono::milliseconds(-1);
        adjust(options);
        m_server = std::make_unique<Tools::FakeLanraragiServer>(options);
        ASSERT_TRUE(m_server->start());
    }

    // Lets a test change the options before the server is made.
    virtual void adjust(Tools::FakeLanraragiServer::Options &) {}

    Tools::FakeLanraragiServer &server() { return *m_server; }
    Tools::FakeLibrary &library() { return m_server->library(); }

    [[nodiscard]] Headers key() const { return {{"Authorization", m_server->authorizationHeader()}}; }

    // `path` is relative to the server's base address and may carry an already encoded query.
    HttpResult call(const QByteArray &method, const QString &path, bool withKey = false, const QByteArray &body = {},
                    const QByteArray &contentType = {})
    {
        Headers headers = withKey ? key() : Headers();
        if (!contentType.isEmpty())
            headers.append({"Content-Type", contentType});
        return m_http.send(method, url(path), headers, body);
    }
    HttpResult get(const QString &path, bool withKey = false) { return call("GET", path, withKey); }

    [[nodiscard]] QUrl url(const QString &path) const
    {
        QString relative = path;
        while (relative.startsWith(QLatin1Char('/')))
            relative.remove(0, 1);
        return m_server->baseUrl().resolved(QUrl::fromEncoded(relative.toUtf8(), QUrl::StrictMode));
    }

    // A server-relative address as the server lists it ("/api/...").
    [[nodiscard]] QUrl rootUrl(const QString &serverPath) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()))
            .resolved(QUrl::fromEncoded(serverPath.toUtf8(), QUrl::StrictMode));
    }

    BlockingHttp m_http;
    std::unique_ptr<Tools::FakeLanraragiServer> m_server;
};

} // namespace Tavrel::Testing
