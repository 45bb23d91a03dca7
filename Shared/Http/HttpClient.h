#pragma once

#include "Shared/Http/HttpRequest.h"
#include "Shared/Http/HttpResponse.h"

#include <QFuture>

#include <chrono>
#include <memory>

namespace Tavrel::Shared::Http {

struct HttpClientOptions
{
    int maxConnectionsPerHost = 20;
    std::chrono::seconds idleConnectionTimeout{30};
    std::chrono::milliseconds requestTimeout{100'000}; // for requests that set none of their own
};

// The messages of failures that have no text of the transport's own.
namespace HttpErrors {
inline QString timedOut() { return QStringLiteral("The request timed out."); }
inline QString cancelled() { return QStringLiteral("The request was cancelled."); }
inline QString redirectedElsewhere() { return QStringLiteral("The server sent the request to another address."); }
inline QString tooManyRedirects()
{
    return QStringLiteral("Too many redirects: the server kept sending the request on.");
}
} // namespace HttpErrors

// One connection pool (a curl multi handle) driven by a network thread of its own. Every content encoding that
// the transport knows is accepted, no cookies are stored or sent, redirects are followed here so that secret
// headers never reach another origin (a request marked same-origin-only fails instead of going there). send() may
// be called from any thread; the future completes on the network thread and its awaiters continue on their own
// threads (a then() without a context would run on the network thread: keep such work tiny and never destroy the
// client there). Destroying the client ends the requests still running as transport failures. Where the transport's
// library cannot be opened, every request fails at once with the reason.
class HttpClient
{
public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    [[nodiscard]] QFuture<HttpResponse> send(HttpRequest request);
    // Ends every request now running or waiting as a cancelled transport failure; the client stays usable.
    void cancelAll();

    [[nodiscard]] const HttpClientOptions &options() const { return m_options; }

    // Opens the transport's library on the calling thread, which the first client would otherwise do on its own.
    static void openLibrary();

private:
    class Engine;
    HttpClientOptions m_options;
    std::shared_ptr<Engine> m_engine;
};

} // namespace Tavrel::Shared::Http
