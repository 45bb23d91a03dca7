/*
 * Joins a library, an archive builder, a job queue and an HTTP server through one route context,
 * and forwards the public calls to whichever of them holds the state. The constructor applies the
 * options and installs the routes but does not listen; start() does that. Settings, the API key
 * and the count of unready searches go through the context, while library(), files(), jobs() and
 * http() hand out the parts themselves, which stay owned here.
 */
#include "tools/FakeServer/FakeLanraragiServer.h"

#include "tools/FakeServer/ArchiveRoutes.h"
#include "tools/FakeServer/CategoryRoutes.h"
#include "tools/FakeServer/FakeRouteContext.h"
#include "tools/FakeServer/SearchRoutes.h"
#include "tools/FakeServer/ServerRoutes.h"
#include "tools/FakeServer/TankoubonRoutes.h"
#include "tools/FakeServer/WebPageRoutes.h"

#include <algorithm>

namespace Tavrel::Tools {

FakeLanraragiServer::FakeLanraragiServer()
    : FakeLanraragiServer(Options{})
{
}

// The context takes references to the other four parts, so it must stay declared after them in the
// header: members are built in declaration order and destroyed in reverse, whatever order this
// list has.
FakeLanraragiServer::FakeLanraragiServer(Options options)
    : m_library(std::make_unique<FakeLibrary>(options.library))
    , m_files(std::make_unique<FakeArchiveBuilder>(options.files))
    , m_jobs(std::make_unique<FakeJobQueue>())
    , m_http(std::make_unique<FakeHttpServer>())
    , m_context(std::make_unique<FakeRouteContext>(*m_http, *m_library, *m_files, *m_jobs))
{
    m_http->setLatency(options.latency);
    m_jobs->setRules(options.jobs);
    m_context->setSettings(options.settings);
    m_context->setApiKey(options.apiKey);
    // Route order matters: fixed segments ("untagged", "bookmark_link") before captures, the catch-all last.
    ArchiveRoutes::install(*m_context);
    SearchRoutes::install(*m_context);
    CategoryRoutes::install(*m_context);
    TankoubonRoutes::install(*m_context);
    WebPageRoutes::install(*m_context);
    ServerRoutes::install(*m_context);
}

FakeLanraragiServer::~FakeLanraragiServer()
{
    // The handlers use the context; no request may be running while it goes.
    m_http->stop();
}

bool FakeLanraragiServer::start(quint16 port)
{
    return m_http->start(port);
}

void FakeLanraragiServer::stop()
{
    m_http->stop();
}

quint16 FakeLanraragiServer::port() const
{
    return m_http->port();
}

QUrl FakeLanraragiServer::baseUrl() const
{
    QString prefix = m_context->settings().urlPrefix;
    // A prefix "/lrr" becomes "lrr/". Without the closing slash resolved() would take "lrr" for a
    // file name, and url() would replace it instead of adding to it.
    while (prefix.startsWith(QLatin1Char('/')))
        prefix.remove(0, 1);
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    return m_http->baseUrl().resolved(QUrl(prefix));
}

QUrl FakeLanraragiServer::url(const QString &path) const
{
    QString relative = path;
    // A leading slash would make resolved() start at the root of the host and lose the prefix;
    // stripped, "/api/info" and "api/info" give the same address.
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return baseUrl().resolved(QUrl(relative));
}

QString FakeLanraragiServer::apiKey() const
{
    return m_context->apiKey();
}

void FakeLanraragiServer::setApiKey(const QString &key)
{
    m_context->setApiKey(key);
}

QByteArray FakeLanraragiServer::authorizationHeader() const
{
    // Built from the current key on each call, so it follows setApiKey(). The key "abc" gives
    // "Bearer YWJj".
    return QByteArrayLiteral("Bearer ") + apiKey().toUtf8().toBase64();
}

FakeServerSettings FakeLanraragiServer::settings() const
{
    return m_context->settings();
}

void FakeLanraragiServer::setSettings(const FakeServerSettings &settings)
{
    m_context->setSettings(settings);
}

void FakeLanraragiServer::updateSettings(const std::function<void(FakeServerSettings &)> &change)
{
    // The callback edits a copy; nothing it does takes effect before setSettings() stores the
    // result.
    FakeServerSettings settings = m_context->settings();
    change(settings);
    m_context->setSettings(settings);
}

void FakeLanraragiServer::setJsonLooseness(const QByteArray &method, const QString &routePattern,
                                           const JsonLooseness &looseness)
{
    m_context->setLooseness(method, routePattern, looseness);
}

void FakeLanraragiServer::clearJsonLooseness()
{
    m_context->clearLooseness();
}

void FakeLanraragiServer::setSearchesNotReady(int count)
{
    // A negative count is taken as zero.
    m_context->withState([count](FakeRouteContext::State &state) { state.searchesNotReady = std::max(count, 0); });
}

int FakeLanraragiServer::searchesNotReady() const
{
    return m_context->withState([](FakeRouteContext::State &state) { return state.searchesNotReady; });
}

FakeLibrary &FakeLanraragiServer::library()
{
    return *m_library;
}

FakeArchiveBuilder &FakeLanraragiServer::files()
{
    return *m_files;
}

FakeJobQueue &FakeLanraragiServer::jobs()
{
    return *m_jobs;
}

FakeHttpServer &FakeLanraragiServer::http()
{
    return *m_http;
}

} // namespace Tavrel::Tools
