/*
 * Drives a FakeHttpServer over real loopback connections and checks routing, logging, keep-alive,
 * faults, latency of parallel replies, encodings and restarts. The fixture starts a server and
 * registers four routes. Each test then sends hand-written request bytes through a RawClient,
 * which blocks on its socket and parses the answer into a RawReply. Bytes a reply did not use stay
 * in the client's buffer, so several exchanges can share one connection and a cut-off answer can
 * still be inspected. Server-side effects are read back through the request log and the
 * statistics, which cover the whole server and not one client.
 */
#include "tools/FakeServer/FakeHttpServer.h"

#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <memory>
#include <stdexcept>

using namespace Tavrel::Tools;
using namespace std::chrono_literals;

namespace {

// One parsed answer. The status, reason and headers may be filled in while complete is still
// false: that happens when the header block arrived but the body did not.
struct RawReply
{
    bool complete = false;
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Returns the first header whose name matches in any case. A missing header and one with an
    // empty value both give an empty array, so callers can't tell them apart.
    [[nodiscard]] QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

// A bare socket client, so that the tests control exactly which bytes go over which connection.
class RawClient
{
public:
    // Blocks until the connection stands or five seconds pass. A failure is only recorded, so a
    // test that needs a clear message has to check connected() itself.
    explicit RawClient(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_connected = m_socket.waitForConnected(5000);
    }

    [[nodiscard]] bool connected() const { return m_connected; }

    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(5000);
    }

    // Each line in extraHeaders must carry its own CRLF, as in "Connection: close\r\n", because
    // the blank line that ends the header block is appended directly behind it.
    RawReply get(const QByteArray &target, const QByteArray &extraHeaders = {})
    {
        send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n");
        return read();
    }

    // Reads one reply framed by its Content-Length; incomplete when nothing (or not all) came in time.
    RawReply read(int timeoutMs = 5000)
    {
        RawReply reply;
        qsizetype headerEnd = -1;
        // The buffer is searched before the socket is asked, since an earlier read may already
        // have pulled in the start of this reply. On a time-out nothing is removed, and a later
        // call parses the same bytes again from the beginning.
        while ((headerEnd = m_buffer.indexOf("\r\n\r\n")) < 0) {
            if (!waitForMore(timeoutMs))
                return reply;
        }
        // Splitting at the line feed leaves a carriage return at the end of each line, which the
        // trimming below takes off.
        const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
        const QByteArray statusLine = lines.value(0).trimmed();
        const QList<QByteArray> parts = statusLine.split(' ');
        reply.status = parts.value(1).toInt();
        // The reason may contain spaces, so it is cut by position and not taken from the split
        // parts. For "HTTP/1.1 404 Not Found" the offset is 8 + 3 + 2 = 13, which leaves "Not
        // Found".
        reply.reason = statusLine.mid(parts.value(0).size() + parts.value(1).size() + 2);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            reply.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        // Without a Content-Length the empty value converts to 0, so the reply counts as complete
        // right after its headers. That is what lets an interim 100 reply be read like any other.
        const qsizetype length = reply.header("Content-Length").toLongLong();
        // The 4 is the length of the blank-line separator. If the body stays short, the reply goes
        // back without it and the headers and partial body remain in the buffer for unread().
        while (m_buffer.size() < headerEnd + 4 + length) {
            if (!waitForMore(timeoutMs))
                return reply;
        }
        reply.body = m_buffer.mid(headerEnd + 4, length);
        // Only this reply's bytes are dropped. Anything behind them belongs to the next reply on
        // the connection and must survive for the next read().
        m_buffer.remove(0, headerEnd + 4 + length);
        reply.complete = true;
        return reply;
    }

    // True when the server closed the connection (before or within the time-out).
    bool closedByServer(int timeoutMs = 5000)
    {
        // Bytes that arrive during the wait are kept in the buffer, so unread() afterwards shows
        // what the server sent before closing. A wait also fails when the peer closes, which is
        // why the result comes from the socket's state and not from how the loop ended.
        while (m_socket.state() == QAbstractSocket::ConnectedState) {
            if (!waitForMore(timeoutMs))
                break;
        }
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }

    // Bytes received that no complete reply took.
    [[nodiscard]] QByteArray unread() const { return m_buffer; }

private:
    // Moves whatever the socket holds into the buffer, waiting only if it holds nothing. Checking
    // bytesAvailable() first matters because waitForReadyRead() waits for new data and would
    // ignore bytes already there. The time-out applies to one wait, so a reply that trickles in
    // may take longer in total.
    bool waitForMore(int timeoutMs)
    {
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(timeoutMs))
            return false;
        m_buffer.append(m_socket.readAll());
        return true;
    }

    QTcpSocket m_socket;
    // Received bytes not yet taken by a complete reply. Its start is always the start of a reply,
    // as read() removes whole replies only.
    QByteArray m_buffer;
    bool m_connected = false;
};

// Inflates a complete stream in one call. The windowBits value picks the wrapper zlib expects: 15
// for a zlib header, 15 + 16 for a gzip header. Output is limited to 1 MiB; a larger, damaged or
// cut-off stream gives an empty array.
QByteArray zlibInflate(const QByteArray &data, int windowBits)
{
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK)
        return {};
    QByteArray out(1 << 20, Qt::Uninitialized);
    // zlib declares its input pointer without const, hence the cast; inflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int rc = inflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    inflateEnd(&stream);
    // With Z_FINISH, only Z_STREAM_END means that the whole stream was decoded and its checksum
    // matched. Any other code would leave a partial result that looks like data.
    return rc == Z_STREAM_END ? out : QByteArray();
}

// Expects a whole compressed body that unpacks to at most 1 MiB; an error, including too little
// room, gives an empty array.
QByteArray zstdDecompress(const QByteArray &data)
{
    QByteArray out(1 << 20, Qt::Uninitialized);
    const size_t size = ZSTD_decompress(out.data(), size_t(out.size()), data.constData(), size_t(data.size()));
    if (ZSTD_isError(size))
        return {};
    out.resize(qsizetype(size));
    return out;
}

class FakeHttpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // server that isn't listening.
        ASSERT_TRUE(m_server.start());
        m_server.route("GET", QStringLiteral("/api/archives/{id}/metadata"), [](const FakeRequest &request) {
            return FakeResponse::json("{\"arcid\":\"" + request.params.value(QStringLiteral("id")).toUtf8() + "\"}");
        });
        // The starred capture takes the rest of the path with its slashes, and may be empty. The
        // reply echoes it, so a test can tell from the body which request was answered: /files/a
        // gives "a".
        m_server.route("GET", QStringLiteral("/files/{*rest}"), [](const FakeRequest &request) {
            return FakeResponse::bytes(request.params.value(QStringLiteral("rest")).toUtf8(), "text/plain");
        });
        m_server.route("POST", QStringLiteral("/echo"), [](const FakeRequest &request) {
            return FakeResponse::bytes(request.body, request.header("Content-Type"));
        });
        // The sentence is 25 bytes long, so the body is 5000 highly repetitive bytes that any of
        // the tested encodings can shrink.
        m_server.route("GET", QStringLiteral("/text"), [](const FakeRequest &) {
            return FakeResponse::bytes(QByteArray("hello, compressed world. ").repeated(200), "text/plain");
        });
    }

    // googletest builds a new fixture for each test, so the log, the faults and the counters start
    // out empty and tests can assert exact counts.
    FakeHttpServer m_server;
};

TEST_F(FakeHttpServerTest, RoutesMatchWithCapturesAndUnknownPathsGet404)
{
    struct Case
    {
        const char *target;
        int status;
        QByteArray body;
    };
    // The 404 rows mark the limits of a plain capture: it needs a non-empty segment, and the
    // pattern must cover the path to its end. The starred capture has neither limit, as the last
    // two /files rows show.
    const Case cases[] = {
        {"/api/archives/abc123/metadata", 200, R"({"arcid":"abc123"})"},
        // An encoded slash stays inside the one segment it was sent in.
        {"/api/archives/a%2Fb/metadata", 200, R"({"arcid":"a/b"})"},
        {"/api/archives//metadata", 404, "Not Found"},
        {"/api/archives/abc/metadata/extra", 404, "Not Found"},
        {"/api/archives/abc", 404, "Not Found"},
        {"/files/one/two/three.jpg", 200, "one/two/three.jpg"},
        {"/files/", 200, ""},
        {"/nowhere", 404, "Not Found"},
    };
    RawClient client(m_server.port());
    ASSERT_TRUE(client.connected());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        const RawReply reply = client.get(c.target);
        ASSERT_TRUE(reply.complete);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
        EXPECT_FALSE(reply.header("Date").isEmpty());
    }

    // The method is part of the match, and a later route with the same pattern replaces the earlier one.
    client.send("POST /files/x HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(client.read().status, 404);
    // This pattern lacks the leading slash of the one in SetUp, yet counts as the same route. The
    // 204 below proves that the replacement took effect.
    m_server.route("GET", QStringLiteral("files/{*rest}"), [](const FakeRequest &) {
        return FakeResponse::empty(204);
    });
    EXPECT_EQ(client.get("/files/x").status, 204);

    // A handler that throws gives a 500 and leaves the server running.
    m_server.route("GET", QStringLiteral("/boom"), [](const FakeRequest &) -> FakeResponse {
        throw std::runtime_error("broken fixture");
    });
    const RawReply boom = client.get("/boom");
    EXPECT_EQ(boom.status, 500);
    EXPECT_TRUE(boom.body.contains("broken fixture"));
    // Asked over the same connection that received the 500, so the exception must not have cost
    // the client its connection either.
    EXPECT_EQ(client.get("/files/x").status, 204);
}

TEST_F(FakeHttpServerTest, RequestLogKeepsWhatArrived)
{
    RawClient client(m_server.port());
    // The query mixes an encoded value, a name without a value and an ordinary pair, to show that
    // the log keeps the raw target beside the decoded view: "a%20b" stays in target and
    // queryValue() gives "a b".
    client.send("POST /echo?filter=a%20b&bare&n=1 HTTP/1.1\r\nHost: a\r\nX-Custom: Value\r\n"
                "Content-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello");
    const RawReply reply = client.read();
    EXPECT_EQ(reply.body, "hello");
    EXPECT_EQ(reply.header("Content-Type"), "text/plain");

    const QList<FakeRequest> log = m_server.requestLog();
    ASSERT_EQ(log.size(), 1);
    const FakeRequest &request = log.first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/echo?filter=a%20b&bare&n=1");
    EXPECT_EQ(request.path, QStringLiteral("/echo"));
    EXPECT_EQ(request.queryValue(QStringLiteral("filter")), QStringLiteral("a b"));
    EXPECT_TRUE(request.query.hasQueryItem(QStringLiteral("bare")));
    EXPECT_EQ(request.header("x-custom"), "Value");
    EXPECT_TRUE(request.hasHeader("X-CUSTOM"));
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_EQ(request.body, "hello");

    m_server.clearRequestLog();
    EXPECT_TRUE(m_server.requestLog().isEmpty());
}

TEST_F(FakeHttpServerTest, ChunkedBodiesAndExpectContinueAreRead)
{
    RawClient client(m_server.port());
    // Chunk sizes count only the data: 5 for "hello" and 7 for ", world", 12 bytes together. The
    // extension after the semicolon must not reach the body, and the trailer has to be consumed,
    // or its bytes would be taken for the start of the next request on this connection.
    client.send("POST /echo HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\nContent-Type: text/plain\r\n\r\n"
                "5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\nX-Trailer: t\r\n\r\n");
    EXPECT_EQ(client.read().body, "hello, world");

    // A client that waits for the interim reply before sending its body.
    client.send("POST /echo HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n");
    // The interim reply has to be read by itself, before the body goes out. The next read() then
    // returns the final reply and not the 100.
    const RawReply interim = client.read();
    EXPECT_EQ(interim.status, 100);
    client.send("body");
    const RawReply reply = client.read();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "body");
}

TEST_F(FakeHttpServerTest, KeepAliveReusesOneConnectionUntilTheClientAsksToClose)
{
    RawClient client(m_server.port());
    EXPECT_EQ(client.get("/files/a").header("Connection"), "keep-alive");
    EXPECT_EQ(client.get("/files/b").body, "b");
    const RawReply last = client.get("/files/c", "Connection: close\r\n");
    EXPECT_EQ(last.body, "c");
    EXPECT_EQ(last.header("Connection"), "close");
    EXPECT_TRUE(client.closedByServer());

    const QList<FakeRequest> log = m_server.requestLog();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log.at(0).connectionId, log.at(1).connectionId);
    EXPECT_EQ(log.at(1).connectionId, log.at(2).connectionId);
    EXPECT_EQ(m_server.stats().acceptedConnections, 1);
    EXPECT_EQ(m_server.stats().requests, 3);

    // A second client must get a new connection id and raise the accepted count to 2, which shows
    // that the equal ids above are not just a constant.
    RawClient other(m_server.port());
    other.get("/files/d");
    EXPECT_NE(m_server.requestLog().last().connectionId, log.at(0).connectionId);
    EXPECT_EQ(m_server.stats().acceptedConnections, 2);
}

TEST_F(FakeHttpServerTest, FaultsRewriteTheRepliesTheyMatch)
{
    RawClient client(m_server.port());

    Fault status;
    status.status = 500;
    status.reason = "Something Custom Broke";
    status.body = QByteArray("<html>oops</html>");
    status.contentType = "text/html";
    // Limits the fault to one matching request. The faults below leave this unset and stay active
    // until clearFaults().
    status.times = 1;
    m_server.addFault("GET", QStringLiteral("/api/archives/{id}/metadata"), status);
    RawReply reply = client.get("/api/archives/x/metadata");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.reason, "Something Custom Broke");
    EXPECT_EQ(reply.body, "<html>oops</html>");
    EXPECT_EQ(reply.header("Content-Type"), "text/html");
    // Used up after one request.
    EXPECT_EQ(client.get("/api/archives/x/metadata").status, 200);

    Fault empty;
    // An empty body that was set differs from a body left unset: this one replaces the route's
    // "abc" with nothing, whereas the 401 fault's body is left alone. The empty method and the "*"
    // pattern match any request.
    empty.body = QByteArray();
    m_server.addFault("", QStringLiteral("*"), empty);
    Fault other;
    other.status = 401;
    m_server.addFault("POST", QStringLiteral("*"), other); // a POST fault never touches a GET
    EXPECT_EQ(client.get("/files/abc").body, "");

    // The fault added last is tried first.
    Fault transform;
    // The transform receives the reply the route made. Getting "rewritten abc" also shows that
    // only one fault is applied: had the empty-body fault run first, the text would end after
    // "rewritten ".
    transform.transform = [](FakeResponse response) {
        response.setHeader("X-Seen", "yes");
        response.body = "rewritten " + response.body;
        return response;
    };
    m_server.addFault("GET", QStringLiteral("/files/{*rest}"), transform);
    reply = client.get("/files/abc");
    EXPECT_EQ(reply.body, "rewritten abc");
    EXPECT_EQ(reply.header("X-Seen"), "yes");

    Fault redirect;
    // No status is given, so the redirect has to supply its own, 302 with the reason "Found".
    redirect.redirectTo = QStringLiteral("/files/elsewhere");
    m_server.addFault("GET", QStringLiteral("/files/abc"), redirect);
    reply = client.get("/files/abc");
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.reason, "Found");
    EXPECT_EQ(reply.header("Location"), "/files/elsewhere");

    m_server.clearFaults();
    EXPECT_EQ(client.get("/files/abc").body, "abc");
}

TEST_F(FakeHttpServerTest, DroppedAndHangingRequestsSendNothing)
{
    Fault drop;
    drop.dropConnection = true;
    m_server.addFault("GET", QStringLiteral("/files/drop"), drop);
    Fault hang;
    hang.hang = true;
    m_server.addFault("GET", QStringLiteral("/files/hang"), hang);

    RawClient dropped(m_server.port());
    dropped.send("GET /files/drop HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_TRUE(dropped.closedByServer());
    EXPECT_TRUE(dropped.unread().isEmpty());

    Fault cut;
    // The route answers "cut", three bytes, and the fault lets two through. The announced length
    // is not met, so read() reports an incomplete reply and the header block plus "cu" stays in
    // the buffer.
    cut.truncateBodyAt = 2;
    m_server.addFault("GET", QStringLiteral("/files/cut"), cut);
    RawClient truncated(m_server.port());
    const RawReply partial = truncated.get("/files/cut");
    EXPECT_FALSE(partial.complete);
    EXPECT_TRUE(truncated.closedByServer());
    EXPECT_TRUE(truncated.unread().endsWith("\r\n\r\ncu")) << truncated.unread().constData();

    RawClient hanging(m_server.port());
    hanging.send("GET /files/hang HTTP/1.1\r\nHost: a\r\n\r\n");
    // Nothing is expected here, so the wait is kept short; the default would cost five seconds.
    EXPECT_FALSE(hanging.read(300).complete);
    const FakeServerStats stats = m_server.stats();
    // The dropped, the cut and the hanging request are all counted as requests, but only the
    // hanging one is still being answered.
    EXPECT_EQ(stats.inFlightRequests, 1);
    EXPECT_EQ(stats.requests, 3);

    // Stopping the server ends the hanging connection.
    m_server.stop();
    EXPECT_TRUE(hanging.closedByServer());
}

// Thirty replies of 400 ms each would take 12 seconds one after another. The requests are all sent
// before the first reply is read, so a peak of thirty in flight can only come from delays that
// overlap.
TEST_F(FakeHttpServerTest, DelayedRepliesWaitSideBySide)
{
    Fault slow;
    slow.delay = 400ms;
    m_server.addFault("GET", QStringLiteral("/files/{*rest}"), slow);
    constexpr int count = 30;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<RawClient>(m_server.port()));
        clients.back()->send("GET /files/" + QByteArray::number(i) + " HTTP/1.1\r\nHost: a\r\n\r\n");
    }
    for (int i = 0; i < count; ++i) {
        const RawReply reply = clients[size_t(i)]->read();
        ASSERT_TRUE(reply.complete);
        EXPECT_EQ(reply.body, QByteArray::number(i));
    }
    const FakeServerStats stats = m_server.stats();
    EXPECT_EQ(stats.peakInFlightRequests, count);
    EXPECT_EQ(stats.peakOpenConnections, count);
    EXPECT_EQ(stats.acceptedConnections, count);
    EXPECT_EQ(stats.inFlightRequests, 0);
    // The connections remain open after their replies because of keep-alive, while the in-flight
    // count is back at zero.
    EXPECT_EQ(stats.openConnections, count);

    clients.clear();
    // The counters are reset while the server may still see open sockets. The loop below therefore
    // polls for up to two seconds, 200 times 10 ms, instead of expecting zero at once.
    m_server.resetStats();
    // Closed client sockets are noticed by the server thread shortly after.
    for (int i = 0; i < 200 && m_server.stats().openConnections > 0; ++i)
        QThread::msleep(10);
    EXPECT_EQ(m_server.stats().openConnections, 0);
    EXPECT_EQ(m_server.stats().acceptedConnections, 0);
    EXPECT_EQ(m_server.stats().requests, 0);
}

TEST_F(FakeHttpServerTest, EncodingsCompressAndLabelTheBody)
{
    const QByteArray plain = QByteArray("hello, compressed world. ").repeated(200);
    struct Case
    {
        QByteArray encoding;
        std::function<QByteArray(const QByteArray &)> decode;
    };
    // A null decode function limits the case to the label, the size and the length. The deflate
    // row uses 15, so it expects the zlib wrapper and not a bare deflate stream.
    const Case cases[] = {
        {"gzip", [](const QByteArray &data) { return zlibInflate(data, 15 + 16); }},
        {"deflate", [](const QByteArray &data) { return zlibInflate(data, 15); }},
        {"zstd", zstdDecompress},
        // Brotli is decoded by the HTTP client's tests; here only its framing is checked.
        {"br", nullptr},
    };
    RawClient client(m_server.port());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.encoding.constData());
        // Leaves a single fault in place per round, so the reply can only carry the encoding of
        // the current case.
        m_server.clearFaults();
        Fault fault;
        fault.encoding = c.encoding;
        m_server.addFault("GET", QStringLiteral("/text"), fault);
        const RawReply reply = client.get("/text");
        ASSERT_TRUE(reply.complete);
        EXPECT_EQ(reply.header("Content-Encoding"), c.encoding);
        EXPECT_LT(reply.body.size(), plain.size());
        EXPECT_EQ(reply.header("Content-Length").toLongLong(), reply.body.size());
        if (c.decode) {
            EXPECT_EQ(c.decode(reply.body), plain);
        }
    }
}

TEST_F(FakeHttpServerTest, RestartsOnAFreshPort)
{
    const quint16 first = m_server.port();
    EXPECT_NE(first, 0);
    EXPECT_EQ(m_server.baseUrl(), QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(first)));
    m_server.stop();
    EXPECT_EQ(m_server.port(), 0);

    FakeHttpServer other;
    ASSERT_TRUE(other.start());
    FakeHttpServer clash;
    // The port is still held by the other server, so starting on it has to report failure.
    EXPECT_FALSE(clash.start(other.port()));

    // The routes from SetUp are not registered again, so the answer below shows that they outlive
    // stop() and start().
    ASSERT_TRUE(m_server.start());
    RawClient client(m_server.port());
    EXPECT_EQ(client.get("/files/again").body, "again");
}

} // namespace
