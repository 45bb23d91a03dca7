#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Tavrel::Tools {

// One request as the fake server parsed it.
struct FakeRequest
{
    QByteArray method;                            // "GET", "PUT", ...
    QByteArray target;                            // the raw request target, "/api/search?filter=a%20b"
    QString path;                                 // percent-decoded path without the query
    QUrlQuery query;                              // the query of the target (values still percent-encoded)
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;                              // de-chunked request body
    quint64 connectionId = 0;                     // the same for requests that arrived on one connection
    QHash<QString, QString> params;               // "{name}" captures of the matched route

    // The first header of that name, compared without regard to case; empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] bool hasHeader(const QByteArray &name) const;
    // A query value, fully decoded; empty when absent.
    [[nodiscard]] QString queryValue(const QString &name) const;
};

// One reply. The server adds Content-Length, Date and Connection itself.
struct FakeResponse
{
    int status = 200;
    QByteArray reason; // empty: the standard phrase of the status
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static FakeResponse json(const QByteArray &body, int status = 200);
    static FakeResponse bytes(const QByteArray &body, const QByteArray &contentType, int status = 200);
    static FakeResponse html(const QByteArray &body, int status = 200);
    static FakeResponse empty(int status = 200);
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    void setHeader(const QByteArray &name, const QByteArray &value);
};

// A fault injected into the replies of the routes it matches. Every set part applies; the normal reply is built
// first (so a handler's side effects still happen), then rewritten.
struct Fault
{
    std::optional<int> status;                     // replace the status
    QByteArray reason;                             // replace the reason phrase (may be any text)
    std::optional<QByteArray> body;                // replace the body: HTML, "", "null", broken JSON...
    QByteArray contentType;                        // with body: its Content-Type
    std::chrono::milliseconds delay{0};            // wait this long before the reply is sent
    QByteArray encoding;                           // "gzip", "deflate", "br" or "zstd": compress and label the body
    QString redirectTo;                            // reply 302 with this Location (absolute or relative)
    bool dropConnection = false;                   // close the connection without any reply
    bool hang = false;                             // never reply; the connection stays open until the server stops
    qsizetype truncateBodyAt = -1;                 // send the full headers but only this many body bytes, then close
    bool reset = false;         // with dropConnection or truncateBodyAt: close with a TCP reset, not an orderly close
    bool stallAfterHeaders = false; // send the full headers, then nothing; the connection stays open
    std::chrono::milliseconds dripInterval{0}; // send the full headers, then the body one byte per interval
    qint64 declaredLength = -1; // claim this Content-Length, send the body there is, then close
    bool damageBody = false;    // overwrite the middle of the (encoded) body with bytes no coding can read
    std::function<FakeResponse(FakeResponse)> transform; // any other rewrite of the normal reply
    int times = -1;                                // how many matching requests it applies to; -1: all
};

// A gzip member that inflates to this many zero bytes: a reply that is small on the wire and huge in memory.
[[nodiscard]] QByteArray gzipOfZeros(qint64 inflatedSize);

using FakeHandler = std::function<FakeResponse(const FakeRequest &)>;

// Counts that tests read instead of timing things.
struct FakeServerStats
{
    int acceptedConnections = 0; // connections accepted since start (or the last reset)
    int openConnections = 0;     // connections open now
    int peakOpenConnections = 0; // most connections open at one moment
    int inFlightRequests = 0;    // requests received whose reply has not been sent yet
    int peakInFlightRequests = 0;
    int requests = 0; // requests received
};

// A small HTTP/1.1 server with keep-alive on 127.0.0.1 only, running on a thread of its own so that a test may
// block on a future while the server keeps answering. Every public member is safe to call from any thread.
// Routes are matched in the order they were added; a pattern is a path whose "{name}" segments capture one
// segment each and whose last segment may be "{*name}" to capture the rest. An unmatched request gets 404.
class FakeHttpServer
{
public:
    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer &) = delete;
    FakeHttpServer &operator=(const FakeHttpServer &) = delete;

    // Listens on 127.0.0.1 (port 0: any free port). False when the port cannot be had.
    bool start(quint16 port = 0);
    void stop();
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QUrl baseUrl() const; // "http://127.0.0.1:<port>/"

    void route(const QByteArray &method, const QString &pattern, FakeHandler handler);
    // A route added later with the same method and pattern replaces the earlier one.

    // Faults for requests whose method matches (empty: any) and whose path matches the pattern (same syntax as
    // routes; "*" matches every path). Later faults are checked first; the first that applies is used.
    void addFault(const QByteArray &method, const QString &pattern, Fault fault);
    void clearFaults();

    // Every reply waits at least this long after its request arrived, as across a real network; a fault's delay
    // comes on top. Requests wait side by side, so twenty at once take one latency, not twenty.
    void setLatency(std::chrono::milliseconds latency);
    [[nodiscard]] std::chrono::milliseconds latency() const;

    [[nodiscard]] FakeServerStats stats() const;
    void resetStats();
    // Every request received since start (or the last clear), in order of arrival.
    [[nodiscard]] QList<FakeRequest> requestLog() const;
    void clearRequestLog();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace Tavrel::Tools
