// The fault forms the fault matrix leans on, each checked on the wire: what bytes come, and how the connection
// ends (an orderly close, a reset, or not at all).

#include "tools/FakeServer/FakeHttpServer.h"

#include <QUrl>
#include <gtest/gtest.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

using namespace Tavrel::Tools;
using namespace std::chrono_literals;

namespace {

enum class End {
    Closed, // an orderly close (FIN)
    Reset,  // a TCP reset
    Open,   // nothing more came for the quiet time, and the connection is still up
};

// Turns the ending into a word so that a failed comparison prints "reset" or "open" instead of a
// number.
const char *endName(End end)
{
    switch (end) {
    case End::Closed: return "closed";
    case End::Reset: return "reset";
    case End::Open: return "open";
    }
    return "?";
}

// Everything one request brought back on a connection of its own.
struct Wire
{
    QByteArray bytes;
    // Stays Open unless a read reports an ending. A Wire from a failed socket, connect or send
    // also carries this value, with no bytes and a status of 0.
    End end = End::Open;
    int bodyReads = 0; // reads that brought body bytes: one for a body sent whole, one per byte for a drip

    // Index of the blank line that ends the headers, or -1 while it has not arrived. The body
    // starts four bytes later.
    [[nodiscard]] qsizetype headEnd() const { return bytes.indexOf("\r\n\r\n"); }
    [[nodiscard]] bool hasHead() const { return headEnd() >= 0; }
    // The guard matters: without a head, -1 + 4 would present everything from offset 3 as the
    // body.
    [[nodiscard]] QByteArray body() const { return hasHead() ? bytes.mid(headEnd() + 4) : QByteArray(); }
    // In "HTTP/1.1 200 OK" the code begins at offset 9. With no reply the slice is empty and the
    // result is 0.
    [[nodiscard]] int status() const { return bytes.mid(9, 3).toInt(); }
    [[nodiscard]] QByteArray header(const QByteArray &name) const
    {
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. The loop starts at 1 to skip the status line.
        const QList<QByteArray> lines = bytes.left(headEnd()).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            // The cut is made at the first colon, so a value that has colons of its own, such as a
            // Location URL, stays whole. The first matching header wins, and a missing one gives
            // an empty array.
            if (colon > 0 && line.left(colon).compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

// A plain socket, not QTcpSocket: Qt reports a reset and an orderly close alike. Reading ends at a close, a reset,
// or once nothing more came for `quiet`.
Wire capture(quint16 port, const QByteArray &target, std::chrono::milliseconds quiet = 3s)
{
    Wire wire;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return wire;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return wire;
    }
    // HTTP/1.1 without a Connection header means keep-alive, so a complete reply may leave the
    // connection up. That is why several rows below expect Open after a full body.
    const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the whole test process.
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
        ::close(fd);
        return wire;
    }
    char buffer[64 * 1024];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // The first byte may be slow on a busy machine; only silence after it is the form's own.
        const int wait = wire.bytes.isEmpty() ? 10'000 : int(quiet.count());
        // A timeout leaves the ending at Open, which is how a silent but living connection is
        // reported.
        if (::poll(&ready, 1, wait) <= 0)
            break;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got == 0) {
            wire.end = End::Closed;
            break;
        }
        if (got < 0) {
            // A signal that interrupts the read says nothing about the connection, so the read is
            // tried again.
            if (errno == EINTR)
                continue;
            wire.end = errno == ECONNRESET ? End::Reset : End::Closed;
            break;
        }
        // Taken before the append, to tell a read that came after a complete head from the one
        // that completed it.
        const bool headBefore = wire.hasHead();
        const qsizetype before = wire.bytes.size();
        wire.bytes.append(buffer, got);
        // Counts a read if the head was already there, or if this read runs past it. With a head
        // of 100 bytes including the blank line, a first read of 100 is not counted (100 < 100
        // fails), while one of 106 is.
        if (headBefore || (wire.hasHead() && wire.headEnd() + 4 < before + got))
            ++wire.bodyReads;
    }
    ::close(fd);
    return wire;
}

struct Inflated
{
    bool complete = false; // a whole gzip member, read to its end
    qint64 size = 0;
    // Also true when nothing was produced, so it has meaning only together with the size.
    bool allZero = true;
};

// Inflates piece by piece, so that a bomb is measured without being held.
Inflated inflateGzip(const QByteArray &data)
{
    Inflated result;
    z_stream stream{};
    // 15 is zlib's largest window, and adding 16 makes it accept the gzip wrapper only, not a bare
    // zlib stream.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return result;
    // zlib's input pointer is not const by default, though inflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    // One buffer of 1 MiB is reused for each round, so a gigabyte of output takes about 1024
    // rounds and no more memory than this.
    QByteArray out(1 << 20, Qt::Uninitialized);
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        rc = inflate(&stream, Z_NO_FLUSH);
        // inflate lowers avail_out by what it wrote, so the room left over gives the size of this
        // piece. Only that much of the buffer may be looked at; the rest is uninitialised or from
        // an earlier round.
        const qsizetype produced = out.size() - qsizetype(stream.avail_out);
        result.size += produced;
        if (result.allZero && std::any_of(out.cbegin(), out.cbegin() + produced, [](char c) { return c != 0; }))
            result.allZero = false;
        if (rc == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }
    // zlib reports the stream's end only after the checksum and length in the gzip trailer have
    // matched, so cut or damaged data leaves this false.
    result.complete = rc == Z_STREAM_END;
    inflateEnd(&stream);
    return result;
}

// Runs two servers on ports of their own, which makes them two origins. Faults are added to
// m_server alone; m_elsewhere answers normally and serves as the far end of a redirect.
class FakeServerFaultFormsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        ASSERT_TRUE(m_elsewhere.start());
        // Echoes the rest of the path as the body, so a target chooses its own reply:
        // "/files/abcdef" returns the 6 bytes "abcdef", the length the rows below count on.
        m_server.route("GET", QStringLiteral("/files/{*rest}"), [](const FakeRequest &request) {
            return FakeResponse::bytes(request.params.value(QStringLiteral("rest")).toUtf8(), "text/plain");
        });
        m_server.route("GET", QStringLiteral("/text"), [](const FakeRequest &) {
            // 25 characters repeated 200 times give 5000 bytes of text that compresses well.
            return FakeResponse::bytes(QByteArray("hello, compressed world. ").repeated(200), "text/plain");
        });
        // Answers 200 with a sign-in page whatever the path, as a captive portal would.
        m_elsewhere.route("GET", QStringLiteral("{*rest}"), [](const FakeRequest &) {
            return FakeResponse::html("<form>Sign in to the network</form>");
        });
    }

    FakeHttpServer m_server;
    FakeHttpServer m_elsewhere;
};

TEST_F(FakeServerFaultFormsTest, EachFormDoesOnTheWireWhatItSays)
{
    struct Row
    {
        const char *name;
        QByteArray target;
        std::function<void(Fault &)> arrange;
        End end;
        std::function<void(const Wire &)> check;
        // A row that expects Open has to sit out this whole time, so those rows set 500ms. Rows
        // that end in a close or reset return as soon as it happens.
        std::chrono::milliseconds quiet = 3s;
    };
    // 200,000 bytes in all. The lambdas below hold it by reference, which is sound because it
    // outlives the loop that calls them.
    const QByteArray nested = QByteArray(100'000, '[') + QByteArray(100'000, ']');
    const Row rows[] = {
        {"reset before the reply", "/files/abcdef",
         [](Fault &f) {
             f.dropConnection = true;
             f.reset = true;
         },
         End::Reset, [](const Wire &w) { EXPECT_TRUE(w.bytes.isEmpty()); }},
        {"reset mid-body", "/files/abcdef",
         [](Fault &f) {
             f.truncateBodyAt = 3;
             f.reset = true;
         },
         End::Reset,
         [](const Wire &w) {
             EXPECT_EQ(w.status(), 200);
             // The declared length stays 6 while three bytes arrive, which is how a client can
             // tell that the body was cut.
             EXPECT_EQ(w.header("Content-Length"), "6");
             EXPECT_EQ(w.body(), "abc");
         }},
        // The same cut without a reset ends in an orderly close: the two forms differ only there.
        {"cut mid-body", "/files/abcdef", [](Fault &f) { f.truncateBodyAt = 3; }, End::Closed,
         [](const Wire &w) { EXPECT_EQ(w.body(), "abc"); }},
        {"stall after the headers", "/files/abcdef", [](Fault &f) { f.stallAfterHeaders = true; }, End::Open,
         [](const Wire &w) {
             // An ASSERT inside a lambda leaves just the lambda, so the loop goes on with the next
             // row.
             ASSERT_TRUE(w.hasHead());
             EXPECT_EQ(w.header("Content-Length"), "6");
             EXPECT_TRUE(w.body().isEmpty());
         },
         500ms},
        {"drip", "/files/abcdef", [](Fault &f) { f.dripInterval = 100ms; }, End::Closed,
         [](const Wire &w) {
             EXPECT_EQ(w.body(), "abcdef");
             // Sent whole, the body would come in one read.
             EXPECT_GT(w.bodyReads, 1);
         }},
        {"a 2 GB length", "/files/abcdef", [](Fault &f) { f.declaredLength = qint64(2) << 30; }, End::Closed,
         [](const Wire &w) {
             // 2 << 30 is 2147483648, one more than a signed 32-bit integer can hold; the cast
             // before the shift keeps the sum in 64 bits. The six real bytes arrive and then the
             // connection closes, far short of the promise.
             EXPECT_EQ(w.header("Content-Length"), "2147483648");
             EXPECT_EQ(w.body(), "abcdef");
         }},
        {"damaged gzip", "/text",
         [](Fault &f) {
             f.encoding = "gzip";
             f.damageBody = true;
         },
         End::Open,
         [](const Wire &w) {
             EXPECT_EQ(w.header("Content-Encoding"), "gzip");
             // The length agrees with the damaged body, so the transfer itself looks complete.
             EXPECT_EQ(w.header("Content-Length").toLongLong(), w.body().size());
             // The gzip header still reads as one, so the damage shows only in decoding.
             EXPECT_TRUE(w.body().startsWith("\x1f\x8b"));
             EXPECT_FALSE(inflateGzip(w.body()).complete);
         },
         500ms},
        {"JSON nested 100 000 deep", "/files/abcdef",
         [&nested](Fault &f) {
             f.body = nested;
             f.contentType = "application/json";
         },
         End::Open,
         [&nested](const Wire &w) {
             EXPECT_EQ(w.header("Content-Type"), "application/json");
             EXPECT_EQ(w.body(), nested);
         },
         500ms},
        {"redirect loop", "/files/abcdef", [](Fault &f) { f.redirectTo = QStringLiteral("/files/loop"); }, End::Open,
         [this](const Wire &w) {
             EXPECT_EQ(w.status(), 302);
             EXPECT_EQ(w.header("Location"), "/files/loop");
             // Where it leads redirects there again.
             const Wire again = capture(m_server.port(), "/files/loop", 500ms);
             // The fault is registered for "*", so it covers the redirect's own target as well,
             // and that is what closes the loop.
             EXPECT_EQ(again.status(), 302);
             EXPECT_EQ(again.header("Location"), "/files/loop");
         },
         500ms},
        {"redirect to another origin", "/files/abcdef",
         [this](Fault &f) { f.redirectTo = m_elsewhere.baseUrl().toString() + QStringLiteral("signin"); }, End::Open,
         [this](const Wire &w) {
             EXPECT_EQ(w.status(), 302);
             const QUrl location(QString::fromUtf8(w.header("Location")));
             // Both servers are on the same host, so the port is what makes the origin differ.
             EXPECT_EQ(location.port(), m_elsewhere.port());
             EXPECT_NE(location.port(), m_server.port());
             const Wire landed = capture(m_elsewhere.port(), location.path().toUtf8(), 500ms);
             EXPECT_EQ(landed.status(), 200);
             EXPECT_TRUE(landed.body().contains("Sign in"));
         },
         500ms},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The faults all use the same method and pattern, so one left over from the previous row
        // could still apply to this one.
        m_server.clearFaults();
        Fault fault;
        row.arrange(fault);
        m_server.addFault("GET", QStringLiteral("*"), fault);
        const Wire wire = capture(m_server.port(), row.target, row.quiet);
        EXPECT_STREQ(endName(wire.end), endName(row.end));
        // Runs even when the ending was wrong, so that a failure also shows what was received.
        row.check(wire);
    }
}

TEST_F(FakeServerFaultFormsTest, AGzipBombIsSmallOnTheWireAndAGigabyteInflated)
{
    const QByteArray bomb = gzipOfZeros(qint64(1) << 30);
    Fault fault;
    // Swaps the body and labels it as gzip after the route has answered. The bomb is captured by
    // reference and must outlive the request, which it does as a local of this test.
    fault.transform = [&bomb](FakeResponse response) {
        response.body = bomb;
        response.setHeader("Content-Encoding", "gzip");
        return response;
    };
    m_server.addFault("GET", QStringLiteral("*"), fault);
    const Wire wire = capture(m_server.port(), "/files/abcdef", 500ms);
    EXPECT_EQ(wire.header("Content-Encoding"), "gzip");
    EXPECT_EQ(wire.body(), bomb);
    // Deflate shrinks zeros by roughly a thousand to one, so 1 GiB comes to about 1 MiB, well
    // inside the limit of 4 MiB.
    EXPECT_LT(wire.body().size(), 4 << 20);

    const Inflated inflated = inflateGzip(wire.body());
    // Checked along with size and content: the stream has to be valid to its end, not just long.
    EXPECT_TRUE(inflated.complete);
    EXPECT_EQ(inflated.size, qint64(1) << 30);
    EXPECT_TRUE(inflated.allZero);
}

} // namespace
