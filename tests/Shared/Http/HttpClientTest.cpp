/*
 * Runs the HTTP client against a fake server in the same process and compares what the client
 * reports with what the server saw. Faults added to a route make the server slow, silent,
 * redirecting or otherwise odd, and its log and counters show which requests and connections
 * really reached it. A reply comes back as a value even when it fails: transport failures carry an
 * error text and status 0, while an HTTP error status is an ordinary reply. Where one test uses
 * several faults in turn, it clears the old ones before the next round.
 */
#include "Shared/Http/HttpClient.h"
#include "tests/Support/Async.h"
#include "tests/Support/TestEnvironment.h"
#include "tools/FakeServer/FakeHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Tavrel::Shared::Http;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;
using namespace std::chrono_literals;

namespace {

// GoogleTest builds a new fixture for each test, so routes, faults, log and counters start afresh.
// The clients are locals of the tests and are gone before the server member is destroyed.
class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_server.route("GET", QStringLiteral("/hello"), [](const FakeRequest &) {
            return FakeResponse::bytes("hello", "text/plain");
        });
        m_server.route("GET", QStringLiteral("/landing"), [](const FakeRequest &) {
            return FakeResponse::bytes("landed", "text/plain");
        });
        m_server.route("GET", QStringLiteral("/text"), [](const FakeRequest &) {
            return FakeResponse::bytes(plainText(), "text/plain");
        });
        // The echo route sends method and body back as the reply's body. The request's content
        // type travels in a header of its own, since Content-Type of the reply describes the
        // reply.
        for (const char *method : {"POST", "PUT", "DELETE", "PATCH", "GET", "HEAD"}) {
            m_server.route(method, QStringLiteral("/echo"), [](const FakeRequest &request) {
                FakeResponse response = FakeResponse::bytes(request.method + ' ' + request.body, "text/plain");
                response.setHeader("X-Content-Type", request.header("Content-Type"));
                return response;
            });
        }
    }

    // A line of 45 bytes 500 times over makes 22500 bytes, repetitive enough to shrink strongly
    // when compressed.
    static QByteArray plainText() { return QByteArray("Every encoding decodes to this line of text.\n").repeated(500); }

    QUrl url(const QString &path, const FakeHttpServer &server) const
    {
        // Resolving keeps scheme, host and port of the server's base address and replaces the
        // path.
        return server.baseUrl().resolved(QUrl(path));
    }
    QUrl url(const QString &path) const { return url(path, m_server); }

    HttpResponse get(HttpClient &client, const QString &path)
    {
        return waitFor(client.send(HttpRequest(url(path))));
    }

    FakeHttpServer m_server;
};

TEST_F(HttpClientTest, ThirtyParallelRequestsUseTwentyConnectionsAtOnce)
{
    // The delay keeps the requests overlapping. With instant replies the first ones could be done
    // before the last are sent, and the peak would say nothing about the limit.
    Fault slow;
    slow.delay = 1s;
    m_server.addFault("GET", QStringLiteral("/hello"), slow);

    HttpClient client;
    QList<QFuture<HttpResponse>> futures;
    for (int i = 0; i < 30; ++i)
        futures.append(client.send(HttpRequest(url(QStringLiteral("/hello")))));
    for (auto &future : futures) {
        const HttpResponse response = waitFor(future);
        EXPECT_EQ(response.error, QString());
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, "hello");
    }
    const FakeServerStats stats = m_server.stats();
    EXPECT_EQ(stats.requests, 30);
    // Twenty of the thirty are under way at once and ten wait on the client's side, so the server
    // does not see them until a connection is free.
    EXPECT_EQ(stats.peakInFlightRequests, 20);
    EXPECT_EQ(stats.peakOpenConnections, 20);
    // The last ten went over connections that the first twenty left open.
    EXPECT_EQ(stats.acceptedConnections, 20);
}

TEST_F(HttpClientTest, ConnectionsAreKeptForTheNextRequest)
{
    HttpClient client;
    EXPECT_EQ(get(client, QStringLiteral("/hello")).body, "hello");
    EXPECT_EQ(get(client, QStringLiteral("/hello")).body, "hello");
    EXPECT_EQ(get(client, QStringLiteral("/landing")).body, "landed");
    // Three requests one after another, to two different paths, share a single connection.
    EXPECT_EQ(m_server.stats().acceptedConnections, 1);
}

TEST_F(HttpClientTest, IdleConnectionsAreClosedAfterTheirTime)
{
    HttpClient client(HttpClientOptions{.idleConnectionTimeout = 1s});
    EXPECT_EQ(get(client, QStringLiteral("/hello")).status, 200);
    EXPECT_EQ(get(client, QStringLiteral("/hello")).status, 200);
    EXPECT_EQ(m_server.stats().acceptedConnections, 1);
    // More than twice the idle limit of one second, so the kept connection has expired and the
    // third request has to open a second one.
    QThread::msleep(2100);
    EXPECT_EQ(get(client, QStringLiteral("/hello")).status, 200);
    EXPECT_EQ(m_server.stats().acceptedConnections, 2);
}

TEST_F(HttpClientTest, AnAwaitingCoroutineResumesOnItsOwnThread)
{
    HttpClient client;
    const QUrl address = url(QStringLiteral("/hello"));
    // The lambda captures nothing: the address is copied into the coroutine's frame, and the
    // client is a reference, so it has to outlive the task.
    const auto task = [](HttpClient &http, QUrl target) -> QCoro::Task<std::pair<QThread *, QByteArray>> {
        const HttpResponse response = co_await http.send(HttpRequest(target));
        co_return std::pair{QThread::currentThread(), response.body};
    };
    const auto [thread, body] = runTask(task(client, address));
    // The code after co_await has to continue on the application's thread, where the coroutine was
    // started, whichever thread finished the exchange.
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(body, "hello");
}

TEST_F(HttpClientTest, EveryContentEncodingDecodes)
{
    HttpClient client;
    for (const QByteArray encoding : {"gzip", "deflate", "br", "zstd"}) {
        SCOPED_TRACE(encoding.constData());
        // Drops the fault of the round before, so that one encoding is in force at a time.
        m_server.clearFaults();
        Fault fault;
        fault.encoding = encoding;
        m_server.addFault("GET", QStringLiteral("/text"), fault);
        const HttpResponse response = get(client, QStringLiteral("/text"));
        EXPECT_EQ(response.error, QString());
        // The header still names the encoding although the body is already decoded, so a caller
        // must not take it as a reason to decode again.
        EXPECT_EQ(response.header("Content-Encoding"), encoding);
        EXPECT_EQ(response.body, plainText());
        // The client has to offer the encoding as well, or an ordinary server would not pick it.
        const QByteArray accepted = m_server.requestLog().last().header("Accept-Encoding");
        EXPECT_TRUE(accepted.contains(encoding)) << accepted.constData();
    }
}

// A page kept in the cache holds its buffer: room left over from the body's growth would be held with it.
TEST_F(HttpClientTest, ABodyHoldsLittleMoreThanItsBytes)
{
    // 16 bytes 70000 times over, 1,120,000 bytes: large enough for a body to grow in many steps.
    const QByteArray page = QByteArray("0123456789abcdef").repeated(70000);
    m_server.route("GET", QStringLiteral("/page"), [page](const FakeRequest &) {
        return FakeResponse::bytes(page, "image/jpeg");
    });
    HttpClient client;
    // One round sends the page as it is and one compressed. Under compression the length of the
    // decoded body is not known from the headers, so the buffer cannot simply be sized beforehand.
    for (const QByteArray encoding : {"", "gzip"}) {
        SCOPED_TRACE(encoding.constData());
        m_server.clearFaults();
        if (!encoding.isEmpty()) {
            Fault fault;
            fault.encoding = encoding;
            m_server.addFault("GET", QStringLiteral("/page"), fault);
        }
        const HttpResponse response = get(client, QStringLiteral("/page"));
        ASSERT_EQ(response.body, page);
        // An eighth of this page is 140,000 bytes. A buffer that grows by doubling could hold
        // almost as much spare room as content.
        EXPECT_LE(response.body.capacity() - response.body.size(), response.body.size() / 8);
    }
}

TEST_F(HttpClientTest, StatusReasonAndHeadersComeBackAsSent)
{
    Fault fault;
    fault.status = 418;
    fault.reason = "Short And Stout, Custom";
    fault.transform = [](FakeResponse response) {
        // The two names differ only in case. They have to count as the same header, with both
        // values kept in the order of arrival.
        response.headers.append(qMakePair(QByteArray("X-Repeated"), QByteArray("one")));
        response.headers.append(qMakePair(QByteArray("x-repeated"), QByteArray("two")));
        response.setHeader("Content-Disposition", "attachment;filename=\"My Book.cbz\"");
        return response;
    };
    m_server.addFault("GET", QStringLiteral("/hello"), fault);

    HttpClient client;
    const HttpResponse response = get(client, QStringLiteral("/hello"));
    // The server did answer, so 418 is no transport error, but it is no success either; callers
    // have to ask both questions.
    EXPECT_FALSE(response.isTransportError());
    EXPECT_FALSE(response.isSuccess());
    EXPECT_EQ(response.status, 418);
    EXPECT_EQ(response.reason, QStringLiteral("Short And Stout, Custom"));
    EXPECT_EQ(response.body, "hello");
    EXPECT_EQ(response.url, url(QStringLiteral("/hello")));
    EXPECT_EQ(response.header("content-disposition"), "attachment;filename=\"My Book.cbz\"");
    EXPECT_EQ(response.header("CONTENT-TYPE"), "text/plain");
    EXPECT_EQ(response.headerValues("X-Repeated"), (QList<QByteArray>{"one", "two"}));
    // A missing header gives no value, which differs from a header that is present and empty.
    EXPECT_FALSE(response.header("X-Absent").has_value());

    m_server.clearFaults();
    const HttpResponse plain = get(client, QStringLiteral("/hello"));
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.reason, QStringLiteral("OK"));
    EXPECT_TRUE(plain.isSuccess());
}

TEST_F(HttpClientTest, MethodsCarryTheirBodies)
{
    struct Case
    {
        QByteArray method;
        QByteArray body;
        QByteArray contentType;
        QByteArray expected;
    };
    // The expected text is method, space and body, so a row without a body ends in the bare space,
    // as in "POST ".
    const Case cases[] = {
        {"POST", "a=1&b", "application/x-www-form-urlencoded", "POST a=1&b"},
        {"PUT", R"({"x":1})", "application/json", R"(PUT {"x":1})"},
        {"PATCH", "", "", "PATCH "},
        {"POST", "", "", "POST "},
        {"DELETE", "", "", "DELETE "},
        {"GET", "", "", "GET "},
    };
    HttpClient client;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method.constData());
        HttpRequest request(url(QStringLiteral("/echo")), c.method);
        request.body = c.body;
        if (!c.contentType.isEmpty())
            request.setHeader("Content-Type", c.contentType);
        const HttpResponse response = waitFor(client.send(request));
        EXPECT_EQ(response.body, c.expected);
        // Rows without a content type must arrive without one. Left to itself, curl labels a POST
        // as application/x-www-form-urlencoded.
        EXPECT_EQ(response.header("X-Content-Type").value_or(""), c.contentType);
        const FakeRequest seen = m_server.requestLog().last();
        // curl can announce a body with "Expect: 100-continue" and hold it back for a while, which
        // costs time with servers that do not reply to that.
        EXPECT_FALSE(seen.hasHeader("Expect"));
        // An empty POST, PUT or PATCH still has to state a length of 0. For GET and DELETE without
        // a body the header is left open here.
        if (c.method != "GET" && c.method != "DELETE") {
            EXPECT_EQ(seen.header("Content-Length"), QByteArray::number(c.body.size()));
        }
    }

    // A reply to HEAD may state a length but brings no body; a client that waited for those bytes
    // would run into its time limit.
    const HttpResponse head = waitFor(client.send(HttpRequest(url(QStringLiteral("/echo")), "HEAD")));
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());
}

TEST_F(HttpClientTest, TimeOutAndRefusedConnectionAreTransportErrors)
{
    // One route stays silent for good, the other would answer after two seconds. Both are far
    // beyond the 300 ms given to the requests below.
    Fault hang;
    hang.hang = true;
    m_server.addFault("GET", QStringLiteral("/hello"), hang);
    Fault slow;
    slow.delay = 2s;
    m_server.addFault("GET", QStringLiteral("/landing"), slow);

    HttpClient client;
    for (const QString &path : {QStringLiteral("/hello"), QStringLiteral("/landing")}) {
        SCOPED_TRACE(path.toStdString());
        HttpRequest request(url(path));
        request.timeout = 300ms;
        const HttpResponse response = waitFor(client.send(request));
        EXPECT_EQ(response.error, QStringLiteral("The request timed out."));
        // Status 0 means that no HTTP answer was taken over; body and headers are empty with it.
        EXPECT_EQ(response.status, 0);
        EXPECT_TRUE(response.body.isEmpty());
        EXPECT_TRUE(response.headers.isEmpty());
    }

    // A client-wide limit applies to requests that bring none of their own.
    HttpClient impatient(HttpClientOptions{.requestTimeout = 300ms});
    EXPECT_EQ(get(impatient, QStringLiteral("/hello")).error, QStringLiteral("The request timed out."));

    // A port that nobody listens on any more.
    QTcpServer probe;
    // Listening without a port number takes a free one. Once the probe is closed, a connection to
    // that port is refused at once instead of timing out.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    const HttpResponse refused =
        waitFor(client.send(HttpRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/hello").arg(closedPort)))));
    EXPECT_TRUE(refused.isTransportError());
    EXPECT_FALSE(refused.error.isEmpty());
    // A refusal has to be distinguishable from a time-out by its text.
    EXPECT_NE(refused.error, QStringLiteral("The request timed out."));
    EXPECT_EQ(refused.status, 0);

    Fault drop;
    drop.dropConnection = true;
    m_server.addFault("GET", QStringLiteral("/text"), drop);
    const HttpResponse dropped = get(client, QStringLiteral("/text"));
    EXPECT_TRUE(dropped.isTransportError());
    EXPECT_EQ(dropped.status, 0);

    // Only http and https are spoken.
    const HttpResponse file = waitFor(client.send(HttpRequest(QUrl(QStringLiteral("file:///etc/hostname")))));
    // curl can read file addresses by itself, which would hand the contents of a local file to the
    // caller as a reply.
    EXPECT_TRUE(file.isTransportError());
    EXPECT_TRUE(file.body.isEmpty());
}

TEST_F(HttpClientTest, RedirectsKeepSecretsWithinTheirOrigin)
{
    // A second server on the same address differs from the first only by its port.
    FakeHttpServer other;
    ASSERT_TRUE(other.start());
    other.route("GET", QStringLiteral("/landing"), [](const FakeRequest &) {
        return FakeResponse::bytes("there", "text/plain");
    });

    // The body tells who answered: "landed" comes from the fixture's server and "there" from the
    // other. In the localhost row the same server answers, yet the changed host name makes it
    // another origin.
    struct Case
    {
        const char *name;
        QString location;
        bool sameOrigin;
        QUrl finalUrl;
        QByteArray body;
    };
    const Case cases[] = {
        {"relative, same origin", QStringLiteral("/landing"), true, url(QStringLiteral("/landing")), "landed"},
        {"absolute, same origin", url(QStringLiteral("/landing")).toString(), true, url(QStringLiteral("/landing")),
         "landed"},
        // Same host, another port: another origin, though curl alone would keep the header.
        {"another port", url(QStringLiteral("/landing"), other).toString(), false,
         url(QStringLiteral("/landing"), other), "there"},
        {"another host name", QStringLiteral("http://localhost:%1/landing").arg(m_server.port()), false,
         QUrl(QStringLiteral("http://localhost:%1/landing").arg(m_server.port())), "landed"},
    };

    HttpClient client;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.clearFaults();
        m_server.clearRequestLog();
        other.clearRequestLog();
        Fault redirect;
        redirect.redirectTo = c.location;
        m_server.addFault("GET", QStringLiteral("/hello"), redirect);

        HttpRequest request(url(QStringLiteral("/hello")));
        // Authorization is held back elsewhere without being marked. X-Api-Token has a name of its
        // own and is marked by the third argument, while Accept-Language is no secret and goes
        // along.
        request.setHeader("Authorization", "Bearer c2VjcmV0");
        request.setHeader("X-Api-Token", "hidden", true);
        request.setHeader("Accept-Language", "en");
        const HttpResponse response = waitFor(client.send(request));
        ASSERT_EQ(response.error, QString());
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, c.body);
        EXPECT_EQ(response.url, c.finalUrl);

        // The fixture's log comes first, so entry 0 is the original request and entry 1 the
        // redirected one, whichever server received the latter.
        QList<FakeRequest> arrivals = m_server.requestLog();
        arrivals.append(other.requestLog());
        ASSERT_EQ(arrivals.size(), 2);
        const FakeRequest &first = arrivals.at(0);
        const FakeRequest &landed = arrivals.at(1);
        EXPECT_EQ(first.header("Authorization"), "Bearer c2VjcmV0");
        EXPECT_EQ(landed.path, QStringLiteral("/landing"));
        EXPECT_EQ(landed.hasHeader("Authorization"), c.sameOrigin);
        EXPECT_EQ(landed.hasHeader("X-Api-Token"), c.sameOrigin);
        EXPECT_EQ(landed.header("Accept-Language"), "en");
    }
}

TEST_F(HttpClientTest, AnUnlimitedExchangeEndsOnlyWhenItStalls)
{
    // The client-wide limit is far shorter than the reply takes: a download of any size outlasts such a limit.
    HttpClient client(HttpClientOptions{.requestTimeout = 300ms});
    // 900 ms lies above the client's limit of 300 ms and well below the ten-second stall limit, so
    // the same reply fails in the first row and succeeds in the second.
    Fault slow;
    slow.delay = 900ms;
    m_server.addFault("GET", QStringLiteral("/landing"), slow);
    Fault hang;
    hang.hang = true;
    m_server.addFault("GET", QStringLiteral("/hello"), hang);

    // No value and zero mean different things for the timeout: without a value the client's own
    // limit applies, and 0 ms lifts the limit on the whole exchange.
    struct Case
    {
        const char *name;
        QString path;
        std::optional<std::chrono::milliseconds> timeout;
        std::optional<std::chrono::milliseconds> stall;
        bool timesOut;
    };
    const Case cases[] = {
        {"the client's limit", QStringLiteral("/landing"), std::nullopt, std::nullopt, true},
        {"no limit on the whole", QStringLiteral("/landing"), 0ms, 10s, false},
        {"a server that never answers", QStringLiteral("/hello"), 0ms, 1s, true},
        {"a stall limit below a second counts as one", QStringLiteral("/hello"), 0ms, 1ms, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request(url(c.path));
        request.timeout = c.timeout;
        request.stallTimeout = c.stall;
        // Twenty seconds is more than the longest stall limit in the table, so the client has time
        // to end the exchange itself.
        const HttpResponse response = waitFor(client.send(request), 20s);
        if (c.timesOut) {
            EXPECT_EQ(response.error, HttpErrors::timedOut());
        } else {
            EXPECT_EQ(response.error, QString());
            EXPECT_EQ(response.body, "landed");
        }
    }

    // A reply that keeps dripping a byte now and then is stalled too, though bytes still move.
    Fault drip;
    // At one byte per half second the six bytes of "landed" need about three seconds, so a stall
    // limit of one second strikes before the reply is whole.
    drip.dripInterval = 500ms;
    m_server.addFault("GET", QStringLiteral("/landing"), drip);
    HttpRequest dripped(url(QStringLiteral("/landing")));
    dripped.timeout = 0ms;
    dripped.stallTimeout = 1s;
    EXPECT_EQ(waitFor(client.send(dripped), 20s).error, HttpErrors::timedOut());
}

TEST_F(HttpClientTest, AWaitForAFreeConnectionCountsTowardsTheStallLimit)
{
    // The only connection is held by a reply that never comes, so the next request waits for it without a byte
    // moving; it must end after its own stall limit, not after the holder's.
    HttpClient client(HttpClientOptions{.maxConnectionsPerHost = 1});
    Fault hang;
    hang.hang = true;
    m_server.addFault("GET", QStringLiteral("/hello"), hang);
    HttpRequest holder(url(QStringLiteral("/hello")));
    holder.timeout = 0ms;
    const QFuture<HttpResponse> held = client.send(holder);
    // The holder has to be at the server before the next request is sent; otherwise that one might
    // take the connection and be answered.
    ASSERT_TRUE(spinUntil([this] { return m_server.stats().inFlightRequests == 1; }));

    HttpRequest queued(url(QStringLiteral("/landing")));
    queued.timeout = 0ms;
    queued.stallTimeout = 1s;
    EXPECT_EQ(waitFor(client.send(queued), 20s).error, HttpErrors::timedOut());
    // The single entry is the holder's: the queued request ended without reaching the server, and
    // the holder goes on undisturbed.
    EXPECT_EQ(m_server.requestLog().size(), 1);
    EXPECT_FALSE(held.isFinished());
}

TEST_F(HttpClientTest, SameOriginOnlyRequestsStopAtARedirectElsewhere)
{
    FakeHttpServer other;
    ASSERT_TRUE(other.start());
    other.route("GET", QStringLiteral("/landing"), [](const FakeRequest &) {
        return FakeResponse::bytes("there", "text/plain");
    });

    struct Case
    {
        const char *name;
        QString location;
        bool followed;
    };
    // Scheme names are compared without regard to case, so "HTTP" stays at home. The last row
    // begins with a slash like a path, but two slashes introduce a host: it keeps the scheme and
    // leads to the other server's port.
    const Case cases[] = {
        {"relative, same origin", QStringLiteral("/landing"), true},
        {"absolute, same origin", url(QStringLiteral("/landing")).toString(), true},
        {"same origin, scheme in capitals", QStringLiteral("HTTP://127.0.0.1:%1/landing").arg(m_server.port()), true},
        {"another port", url(QStringLiteral("/landing"), other).toString(), false},
        {"another host name for the same server", QStringLiteral("http://localhost:%1/landing").arg(m_server.port()),
         false},
        {"another scheme", QStringLiteral("https://127.0.0.1:%1/landing").arg(m_server.port()), false},
        {"network-path reference", QStringLiteral("//127.0.0.1:%1/landing").arg(other.port()), false},
    };

    HttpClient client;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.clearFaults();
        m_server.clearRequestLog();
        other.clearRequestLog();
        Fault redirect;
        redirect.redirectTo = c.location;
        m_server.addFault("GET", QStringLiteral("/hello"), redirect);

        HttpRequest request(url(QStringLiteral("/hello")));
        // Unlike the test that drops secrets on the way, this flag refuses the hop itself.
        request.sameOriginOnly = true;
        const HttpResponse response = waitFor(client.send(request));
        if (c.followed) {
            EXPECT_EQ(response.error, QString());
            EXPECT_EQ(response.body, "landed");
            // The request and its redirected successor both went to the fixture's server.
            EXPECT_EQ(m_server.requestLog().size(), 2);
        } else {
            // Nothing at all goes to the other place, not even without the secrets.
            EXPECT_EQ(response.error, HttpErrors::redirectedElsewhere());
            // The redirect's own 302 is not handed out; the caller sees a failure without a
            // status.
            EXPECT_EQ(response.status, 0);
            EXPECT_TRUE(response.body.isEmpty());
            EXPECT_EQ(m_server.requestLog().size(), 1);
        }
        // Holds for the followed rows too, whose target is on the fixture's server.
        EXPECT_TRUE(other.requestLog().isEmpty());
    }
}

TEST_F(HttpClientTest, RedirectsChangeMethodsAsBrowsersDoAndStopAfterTen)
{
    HttpClient client;
    struct Case
    {
        // What the echo route reports: "GET " shows that the method changed and the body was
        // dropped, "POST payload" that both were kept.
        int status;
        QByteArray arrivedAs;
    };
    // 303 always turns into a GET; 307 and 308 repeat the request as it was.
    const Case cases[] = {{303, "GET "}, {307, "POST payload"}, {308, "POST payload"}, {302, "GET "}};
    m_server.route("POST", QStringLiteral("/moved"), [](const FakeRequest &) { return FakeResponse::empty(); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        m_server.clearFaults();
        Fault moved;
        // The redirectTo field answers with 302, so the other codes are set on the finished reply.
        // The status is copied into the lambda, which the server calls later.
        moved.transform = [status = c.status](FakeResponse response) {
            response.status = status;
            response.setHeader("Location", "/echo");
            return response;
        };
        m_server.addFault("POST", QStringLiteral("/moved"), moved);
        HttpRequest request(url(QStringLiteral("/moved")), "POST");
        request.body = "payload";
        const HttpResponse response = waitFor(client.send(request));
        EXPECT_EQ(response.body, c.arrivedAs);
        EXPECT_EQ(response.url, url(QStringLiteral("/echo")));
    }

    // A loop stops after ten hops as a failure that says why, not as the last hop's "302 Found".
    m_server.clearFaults();
    m_server.clearRequestLog();
    Fault loop;
    loop.redirectTo = QStringLiteral("/hello");
    m_server.addFault("GET", QStringLiteral("/hello"), loop);
    const HttpResponse looped = get(client, QStringLiteral("/hello"));
    EXPECT_EQ(looped.error, HttpErrors::tooManyRedirects());
    EXPECT_EQ(looped.status, 0);
    EXPECT_TRUE(looped.headers.isEmpty());
    // The first request and ten followed hops. The redirect in the eleventh reply is the one that
    // is no longer followed.
    EXPECT_EQ(m_server.requestLog().size(), 11);

    // With following turned off the redirect itself comes back.
    HttpRequest manual(url(QStringLiteral("/hello")));
    // With zero allowed hops a redirect is an ordinary reply, not the failure of a loop.
    manual.maxRedirects = 0;
    const HttpResponse redirect = waitFor(client.send(manual));
    EXPECT_EQ(redirect.status, 302);
    EXPECT_EQ(redirect.header("Location"), "/hello");

    // Ten hops are still followed.
    m_server.clearFaults();
    Fault tenHops;
    tenHops.redirectTo = QStringLiteral("/hello");
    // The fault is used up after ten replies, so the eleventh request gets the real "hello".
    // Together with the loop above this fixes the limit from both sides.
    tenHops.times = 10;
    m_server.addFault("GET", QStringLiteral("/hello"), tenHops);
    EXPECT_EQ(get(client, QStringLiteral("/hello")).body, "hello");
}

TEST_F(HttpClientTest, CookiesAreNeitherStoredNorSent)
{
    Fault cookie;
    cookie.transform = [](FakeResponse response) {
        response.setHeader("Set-Cookie", "mojolicious=abc; Path=/; HttpOnly");
        return response;
    };
    m_server.addFault("GET", QStringLiteral("/hello"), cookie);
    HttpClient client;
    // The header remains readable for the caller; it is the client that must not act on it.
    EXPECT_EQ(get(client, QStringLiteral("/hello")).header("Set-Cookie"), "mojolicious=abc; Path=/; HttpOnly");
    get(client, QStringLiteral("/hello"));
    get(client, QStringLiteral("/landing"));
    // The cookie's path covers both routes, so a client with a cookie store would have sent it
    // with the second and third request.
    for (const FakeRequest &request : m_server.requestLog())
        EXPECT_FALSE(request.hasHeader("Cookie"));
}

TEST_F(HttpClientTest, CancellingAndDestroyingEndRequestsAsTransportFailures)
{
    Fault hang;
    hang.hang = true;
    m_server.addFault("GET", QStringLiteral("/hello"), hang);

    HttpClient client;
    CancellationToken token;
    HttpRequest request(url(QStringLiteral("/hello")));
    // The request holds a copy of the token, and cancelling the original still reaches it: copies
    // share their state.
    request.cancellation = token;
    QFuture<HttpResponse> pending = client.send(request);
    // Waits until the server has the request, so that the cancel meets a running exchange and not
    // one that has yet to start.
    ASSERT_TRUE(spinUntil([this] { return m_server.stats().inFlightRequests == 1; }));
    token.cancel();
    const HttpResponse cancelled = waitFor(pending);
    EXPECT_EQ(cancelled.error, QStringLiteral("The request was cancelled."));
    EXPECT_EQ(cancelled.status, 0);

    // A token cancelled before the request starts stops it from being sent at all.
    m_server.clearRequestLog();
    CancellationToken early;
    early.cancel();
    HttpRequest late(url(QStringLiteral("/landing")));
    late.cancellation = early;
    // This route would have answered normally, so the error shows that the token was looked at
    // before sending.
    EXPECT_EQ(waitFor(client.send(late)).error, QStringLiteral("The request was cancelled."));
    EXPECT_TRUE(m_server.requestLog().isEmpty());

    // The client stays usable after a cancel.
    EXPECT_EQ(get(client, QStringLiteral("/landing")).body, "landed");

    // Declared outside the block because the future has to outlive the client it came from.
    QFuture<HttpResponse> orphan;
    {
        HttpClient doomed;
        orphan = doomed.send(HttpRequest(url(QStringLiteral("/hello"))));
        ASSERT_TRUE(spinUntil([this] { return m_server.stats().inFlightRequests >= 1; }));
    }
    // The route does not answer, so what finishes this future is the client's destructor. Without
    // that, whoever awaits the reply would wait for good.
    EXPECT_EQ(waitFor(orphan, 1s).error, QStringLiteral("The request was cancelled."));

    QFuture<HttpResponse> first = client.send(HttpRequest(url(QStringLiteral("/hello"))));
    QFuture<HttpResponse> second = client.send(HttpRequest(url(QStringLiteral("/hello"))));
    // Called right after sending, without waiting for the server: requests that may not have
    // started yet have to end as well.
    client.cancelAll();
    EXPECT_TRUE(waitFor(first, 1s).isTransportError());
    EXPECT_TRUE(waitFor(second, 1s).isTransportError());
}

TEST_F(HttpClientTest, DownloadsGoToTheTargetOnlyWhenComplete)
{
    const QString target = QDir(testHome()).filePath(QStringLiteral("book.cbz"));
    auto writeOld = [&target] {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old contents");
    };
    auto readTarget = [&target] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    Fault gzip;
    gzip.encoding = "gzip";
    m_server.addFault("GET", QStringLiteral("/text"), gzip);

    HttpClient client;
    HttpRequest request(url(QStringLiteral("/text")));
    request.downloadPath = target;
    HttpResponse response = waitFor(client.send(request));
    EXPECT_EQ(response.error, QString());
    // A finished download names its file and leaves the body empty, so the contents are not held
    // in memory a second time. The file holds the decoded text, although the reply came
    // compressed.
    EXPECT_EQ(response.bodyFile, target);
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(readTarget(), plainText());

    struct Case
    {
        const char *name;
        Fault fault;
        bool transportError;
    };
    Fault notFound;
    // An error reply with a body of its own. It must not end up under the target's name, where it
    // would pass for the book.
    notFound.status = 404;
    notFound.body = QByteArray(R"({"error":"gone"})");
    Fault drop;
    drop.dropConnection = true;
    Fault slow;
    slow.delay = 2s;
    Fault cut;
    // 1000 of the text's bytes do arrive, so this row shows that part of a body does not replace
    // the old file.
    cut.truncateBodyAt = 1000;
    const Case cases[] = {{"error status", notFound, false},
                          {"dropped", drop, true},
                          {"cut off half-way", cut, true},
                          {"timed out", slow, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the old file for each row, so that its survival is proved by this row and not
        // by an earlier one.
        writeOld();
        m_server.clearFaults();
        m_server.addFault("GET", QStringLiteral("/text"), c.fault);
        HttpRequest failing(url(QStringLiteral("/text")));
        failing.downloadPath = target;
        // Short enough to end the two-second row.
        failing.timeout = 300ms;
        response = waitFor(client.send(failing));
        EXPECT_EQ(response.isTransportError(), c.transportError);
        // An empty bodyFile says that nothing was saved, also for the 404, which is not a
        // transport error.
        EXPECT_TRUE(response.bodyFile.isEmpty());
        EXPECT_EQ(readTarget(), "old contents");
        if (!c.transportError) {
            // The error body is still there for the reply rules to read.
            EXPECT_EQ(response.body, R"({"error":"gone"})");
        }
    }

    HttpRequest unwritable(url(QStringLiteral("/landing")));
    // The client does not create missing folders. The failure has to name the path, since the
    // server's reply was in order.
    unwritable.downloadPath = QDir(testHome()).filePath(QStringLiteral("no/such/folder/file"));
    m_server.clearFaults();
    response = waitFor(client.send(unwritable));
    EXPECT_TRUE(response.isTransportError());
    EXPECT_TRUE(response.error.contains(unwritable.downloadPath)) << response.error.toStdString();
}

TEST_F(HttpClientTest, ABodyOverItsLimitEndsTheExchangeAndLeavesNoFile)
{
    const QString target = QDir(testHome()).filePath(QStringLiteral("build.AppImage"));
    // Counted as it arrives, after decoding: a small compressed reply that unpacks past the limit fails too.
    Fault gzip;
    gzip.encoding = "gzip";
    m_server.addFault("GET", QStringLiteral("/text"), gzip);
    // 22500 bytes after decoding. The limit is inclusive: 22500 passes and 22499 fails, while -1
    // sets none.
    const qint64 size = plainText().size();
    const struct
    {
        const char *name;
        qint64 limit;
        bool toFile;
        bool fails;
    } cases[] = {
        {"no limit", -1, false, false},
        {"just big enough", size, false, false},
        {"one byte short", size - 1, false, true},
        {"one byte short, to a file", size - 1, true, true},
        {"big enough, to a file", size, true, false},
    };
    HttpClient client;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a file from an earlier row could answer for this one.
        QFile::remove(target);
        HttpRequest request(url(QStringLiteral("/text")));
        request.maxBodySize = c.limit;
        if (c.toFile)
            request.downloadPath = target;
        const HttpResponse response = waitFor(client.send(request));
        EXPECT_EQ(response.isTransportError(), c.fails) << response.error.toStdString();
        if (c.fails) {
            // The message has to state the limit that was passed, 22499 in the failing rows.
            EXPECT_TRUE(response.error.contains(QString::number(c.limit))) << response.error.toStdString();
        }
        EXPECT_EQ(QFileInfo::exists(target), c.toFile && !c.fails);
        // The pattern also matches names with something appended, hidden ones included, so a
        // partly written temporary file would be counted. A saved download leaves exactly one
        // file, the other rows none.
        EXPECT_EQ(QDir(testHome()).entryList({QStringLiteral("build.AppImage*")}, QDir::Files | QDir::Hidden).size(),
                  c.toFile && !c.fails ? 1 : 0);
    }
}

} // namespace
