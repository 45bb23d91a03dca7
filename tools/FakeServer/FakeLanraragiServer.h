#pragma once

#include "tools/FakeServer/FakeArchiveBuilder.h"
#include "tools/FakeServer/FakeHttpServer.h"
#include "tools/FakeServer/FakeJobQueue.h"
#include "tools/FakeServer/FakeLibrary.h"
#include "tools/FakeServer/FakeServerSettings.h"
#include "tools/FakeServer/JsonLooseness.h"

#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace Tavrel::Tools {

class FakeRouteContext;

// A fake LANraragi 0.9.81 server on 127.0.0.1: the generated library behind every endpoint the client uses,
// with the real server's reply shapes, key checks and jobs. Tests start it in process; the demo program too.
// Faults, statistics and the request log are those of the underlying HTTP server (http()).
class FakeLanraragiServer
{
public:
    struct Options
    {
        FakeLibrary::Options library;
        FakeArchiveBuilder::Options files;
        FakeServerSettings settings; // its urlPrefix is fixed from here on
        FakeJobQueue::Rules jobs;
        QString apiKey = QStringLiteral("tavrel-test-key");
        // What every reply waits, as across a network (http().setLatency changes it later).
        std::chrono::milliseconds latency{0};
    };

    FakeLanraragiServer();
    explicit FakeLanraragiServer(Options options);
    ~FakeLanraragiServer();
    FakeLanraragiServer(const FakeLanraragiServer &) = delete;
    FakeLanraragiServer &operator=(const FakeLanraragiServer &) = delete;

    // Port 0 picks a free port. False when the port cannot be had.
    bool start(quint16 port = 0);
    void stop();
    [[nodiscard]] quint16 port() const;
    // The address a client is given: "http://127.0.0.1:<port>/" plus the URL prefix, ending in "/".
    [[nodiscard]] QUrl baseUrl() const;
    // An address on this server: `path` ("/api/info", "api/info?x=1") under the base address.
    [[nodiscard]] QUrl url(const QString &path) const;

    [[nodiscard]] QString apiKey() const;
    void setApiKey(const QString &key);
    // "Bearer " + Base64(key): the Authorization header a client sends.
    [[nodiscard]] QByteArray authorizationHeader() const;

    [[nodiscard]] FakeServerSettings settings() const;
    void setSettings(const FakeServerSettings &settings);
    void updateSettings(const std::function<void(FakeServerSettings &)> &change);

    // Rewrites the JSON replies of a route, e.g. ("GET", "/api/info") or ("", "*") for every route.
    void setJsonLooseness(const QByteArray &method, const QString &routePattern, const JsonLooseness &looseness);
    void clearJsonLooseness();

    // The next `count` searches (GET /api/search) answer 204 without a body, as a real server does while its
    // search engine starts or after its cache was cleared; the ones after answer as usual.
    void setSearchesNotReady(int count);
    [[nodiscard]] int searchesNotReady() const;

    [[nodiscard]] FakeLibrary &library();
    [[nodiscard]] FakeArchiveBuilder &files();
    [[nodiscard]] FakeJobQueue &jobs();
    // Faults, stats and the request log. Routes added here come after the server's own catch-all for /api
    // paths, so they only answer other paths unless they replace a route with the same method and pattern.
    [[nodiscard]] FakeHttpServer &http();

private:
    std::unique_ptr<FakeLibrary> m_library;
    std::unique_ptr<FakeArchiveBuilder> m_files;
    std::unique_ptr<FakeJobQueue> m_jobs;
    std::unique_ptr<FakeHttpServer> m_http;
    std::unique_ptr<FakeRouteContext> m_context;
};

} // namespace Tavrel::Tools
