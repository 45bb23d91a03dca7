/*
 * Runs a small HTTP/1.x server on a thread of its own, with faults that can be injected into its
 * replies. Bytes from a socket collect in that connection's buffer; process takes one request from
 * it, picks route and fault under the mutex, runs the handler outside the mutex and passes the
 * response to sendReply, which writes it and schedules process again. A connection therefore
 * answers one request at a time, in order. Routes, faults, latency, statistics and the log are
 * shared with calling threads through the mutex; sockets, timers and connection states stay on the
 * server thread.
 */
#include "tools/FakeServer/FakeHttpServer.h"

#include "Shared/Extensions/HandOff.h"

#include <QDateTime>
#include <QHostAddress>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <sys/socket.h>

#include <atomic>
#include <exception>
#include <limits>

namespace Tavrel::Tools {

namespace {

// Requests above this are refused outright: the fake server only ever sees small API calls and uploads.
constexpr qsizetype MaxHeaderBytes = 64 * 1024;
constexpr qsizetype MaxBodyBytes = 512 * 1024 * 1024;

// A status outside this table gives an empty phrase, and serialize() then writes the status line
// with nothing after the code's space, as in "HTTP/1.1 299 ".
QByteArray standardReason(int status)
{
    switch (status) {
    case 100: return QByteArrayLiteral("Continue");
    case 200: return QByteArrayLiteral("OK");
    case 201: return QByteArrayLiteral("Created");
    case 202: return QByteArrayLiteral("Accepted");
    case 204: return QByteArrayLiteral("No Content");
    case 206: return QByteArrayLiteral("Partial Content");
    case 301: return QByteArrayLiteral("Moved Permanently");
    case 302: return QByteArrayLiteral("Found");
    case 303: return QByteArrayLiteral("See Other");
    case 304: return QByteArrayLiteral("Not Modified");
    case 307: return QByteArrayLiteral("Temporary Redirect");
    case 308: return QByteArrayLiteral("Permanent Redirect");
    case 400: return QByteArrayLiteral("Bad Request");
    case 401: return QByteArrayLiteral("Unauthorized");
    case 403: return QByteArrayLiteral("Forbidden");
    case 404: return QByteArrayLiteral("Not Found");
    case 405: return QByteArrayLiteral("Method Not Allowed");
    case 409: return QByteArrayLiteral("Conflict");
    case 413: return QByteArrayLiteral("Payload Too Large");
    case 415: return QByteArrayLiteral("Unsupported Media Type");
    case 417: return QByteArrayLiteral("Expectation Failed");
    case 423: return QByteArrayLiteral("Locked");
    case 429: return QByteArrayLiteral("Too Many Requests");
    case 500: return QByteArrayLiteral("Internal Server Error");
    case 501: return QByteArrayLiteral("Not Implemented");
    case 502: return QByteArrayLiteral("Bad Gateway");
    case 503: return QByteArrayLiteral("Service Unavailable");
    case 504: return QByteArrayLiteral("Gateway Timeout");
    default: return {};
    }
}

QByteArray httpDate()
{
    // The C locale keeps the day and month names English on every machine, and the time is taken
    // in UTC because the format states GMT literally.
    return QLocale::c()
        .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

QByteArray zlibCompress(const QByteArray &data, int windowBits)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    // The buffer holds the worst case up front, so a single deflate() call with Z_FINISH can write
    // the whole stream; any result but Z_STREAM_END means it did not, and gives an empty array.
    out.resize(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    const auto written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (rc != Z_STREAM_END)
        return {};
    out.resize(written);
    return out;
}

QByteArray brotliCompress(const QByteArray &data)
{
    // The variable goes into the encoder as the buffer's capacity and comes back as the number of
    // bytes written. The bound is 0 when it cannot be expressed, hence the fallback.
    size_t size = BrotliEncoderMaxCompressedSize(size_t(data.size()));
    if (size == 0)
        size = size_t(data.size()) + 1024;
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, size_t(data.size()),
                               reinterpret_cast<const uint8_t *>(data.constData()), &size,
                               reinterpret_cast<uint8_t *>(out.data())))
        return {};
    out.resize(qsizetype(size));
    return out;
}

QByteArray zstdCompress(const QByteArray &data)
{
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(data.size()))), Qt::Uninitialized);
    // The return value is either a length or an error code in the same type, so it has to be
    // tested before it is used to shrink the buffer.
    const size_t size = ZSTD_compress(out.data(), size_t(out.size()), data.constData(), size_t(data.size()), 3);
    if (ZSTD_isError(size))
        return {};
    out.resize(qsizetype(size));
    return out;
}

// The body in the named content coding; nullopt for a coding the server does not know.
std::optional<QByteArray> encodeBody(const QByteArray &encoding, const QByteArray &body)
{
    const QByteArray name = encoding.trimmed().toLower();
    // Adding 16 to the window bits makes zlib write a gzip header and trailer, so 31 gives gzip.
    // Plain 15 gives the zlib wrapper, which is the format HTTP calls deflate.
    if (name == "gzip")
        return zlibCompress(body, 15 + 16);
    if (name == "deflate")
        return zlibCompress(body, 15);
    if (name == "br")
        return brotliCompress(body);
    if (name == "zstd")
        return zstdCompress(body);
    if (name == "identity")
        return body;
    return std::nullopt;
}

// A socket closed with SO_LINGER at zero sends a reset instead of a FIN.
void closeWithReset(QTcpSocket *socket)
{
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor >= 0) {
        // Lingering is switched on with a timeout of zero seconds, which turns the close inside
        // abort() into a reset. abort() also drops what Qt still buffers, so a caller that wants
        // its bytes sent must flush first.
        linger off{1, 0};
        ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &off, sizeof off);
    }
    socket->abort();
}

// Leading slashes are dropped, so "/api/info" and "api/info" both give "api" and "info". A bare
// "/" gives one empty segment, as splitRawPath() does, so the root pattern matches the root
// request.
QList<QString> splitPath(const QString &path)
{
    QString trimmed = path;
    while (trimmed.startsWith(QLatin1Char('/')))
        trimmed.remove(0, 1);
    return trimmed.split(QLatin1Char('/'));
}

// Segments are decoded one by one, so that an encoded "/" inside an id stays inside its capture.
QList<QString> splitRawPath(const QByteArray &rawPath)
{
    // The split comes before the decoding: "/a%2Fb/c" gives the two segments "a/b" and "c", where
    // decoding first would give three.
    QByteArray trimmed = rawPath;
    while (trimmed.startsWith('/'))
        trimmed.remove(0, 1);
    QList<QString> segments;
    for (const QByteArray &segment : trimmed.split('/'))
        segments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(segment)));
    return segments;
}

// A route or fault pattern, split once when it is registered. A segment is literal text, "{name}"
// for exactly one segment, or "{*name}" for the rest of the path; the pattern "*" alone matches
// every path.
struct Pattern
{
    QString text;
    QList<QString> segments;
    bool any = false;

    explicit Pattern(const QString &pattern)
        : text(pattern)
        , segments(splitPath(pattern))
        , any(pattern == QStringLiteral("*"))
    {
    }

    bool match(const QList<QString> &path, QHash<QString, QString> *captures) const
    {
        // The caller's captures are not filled here, since this pattern names none.
        if (any)
            return true;
        // Captures are gathered here and handed over only on success, so a pattern that fails
        // halfway leaves the caller's hash as it was.
        QHash<QString, QString> found;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            const QString &part = segments.at(i);
            const bool capture = part.startsWith(QLatin1Char('{')) && part.endsWith(QLatin1Char('}'));
            // This is tested before the check for a path that is too short, so the rest may be
            // empty. With "files/{*path}", the path "files/a/b" captures "a/b" and "files" alone
            // captures an empty string. It matches only as the last segment of the pattern.
            if (capture && part.startsWith(QStringLiteral("{*"))) {
                if (i != segments.size() - 1)
                    return false;
                found.insert(part.mid(2, part.size() - 3), path.mid(i).join(QLatin1Char('/')));
                if (captures)
                    *captures = found;
                return true;
            }
            if (i >= path.size())
                return false;
            if (capture) {
                // A named segment needs text: "items/" does not match "items/{id}", although it
                // splits into two segments.
                if (path.at(i).isEmpty())
                    return false;
                found.insert(part.mid(1, part.size() - 2), path.at(i));
            } else if (part != path.at(i)) {
                return false;
            }
        }
        // The loop has compared only as many segments as the pattern has; a longer path is turned
        // away here.
        if (path.size() != segments.size())
            return false;
        if (captures)
            *captures = found;
        return true;
    }
};

struct Route
{
    QByteArray method;
    Pattern pattern;
    FakeHandler handler;
};

struct FaultEntry
{
    QByteArray method;
    Pattern pattern;
    Fault fault;
    // How many more requests the fault applies to: a negative count never runs out, and an entry
    // at 0 stays in the list but is skipped.
    int remaining = -1;
};

} // namespace

QByteArray FakeRequest::header(const QByteArray &name) const
{
    // Names are compared without regard to case, as HTTP requires, and the first of several equal
    // names wins. An absent header and one with an empty value both give an empty result;
    // hasHeader() tells them apart.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool FakeRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString FakeRequest::queryValue(const QString &name) const
{
    // Percent escapes are decoded in the result, but a "+" stays a plus sign, because QUrlQuery
    // does not treat it as a space.
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

FakeResponse FakeResponse::json(const QByteArray &body, int status)
{
    return bytes(body, QByteArrayLiteral("application/json;charset=UTF-8"), status);
}

FakeResponse FakeResponse::bytes(const QByteArray &body, const QByteArray &contentType, int status)
{
    FakeResponse response;
    response.status = status;
    response.body = body;
    // An empty type leaves the header out altogether instead of sending it without a value.
    if (!contentType.isEmpty())
        response.setHeader(QByteArrayLiteral("Content-Type"), contentType);
    return response;
}

FakeResponse FakeResponse::html(const QByteArray &body, int status)
{
    return bytes(body, QByteArrayLiteral("text/html;charset=UTF-8"), status);
}

FakeResponse FakeResponse::empty(int status)
{
    FakeResponse response;
    response.status = status;
    return response;
}

QByteArray FakeResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void FakeResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    // An existing header keeps its place and the spelling of its name and only its value changes,
    // so setting the same name twice does not send it twice.
    for (auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    headers.append({name, value});
}

class FakeHttpServer::Private
{
public:
    // Everything below the mutex is shared between the caller's threads and the server thread.
    mutable QMutex mutex;
    QList<Route> routes;
    QList<FaultEntry> faults;
    std::chrono::milliseconds latency{0};
    FakeServerStats stats;
    QList<FakeRequest> log;

    // Atomic so that port() can read it without the mutex while the server thread writes it; 0
    // when the server is not listening.
    std::atomic<quint16> port{0};
    std::atomic<quint64> nextConnectionId{1};

    // Owned by the server thread while it runs.
    QThread *thread = nullptr;
    // Lives on the server thread. It receives the calls sent there and is the parent of the
    // server, so deleting it takes the server and its sockets along.
    QObject *context = nullptr;
    QTcpServer *server = nullptr;

    void onNewConnection();
    void serve(QTcpSocket *socket);
};

namespace {

// State of one client connection; lives on the server thread as a child of its socket.
struct ConnectionState : QObject
{
    quint64 id = 0;
    QByteArray buffer;
    bool busy = false;    // a request is being answered; later bytes wait in the buffer
    bool counted = false; // the busy request counts as in flight
    // Once set, process returns at once, so bytes that still arrive on this connection are
    // collected but not answered.
    bool closing = false;
    // Keeps the interim reply to one per request, since process runs again for every piece of a
    // body that arrives.
    bool sentContinue = false;
};

// On Incomplete the buffer is left untouched, and parsing starts again from its front when more
// bytes come. Invalid ends the connection.
enum class ParseResult { Incomplete, Complete, Invalid };

// Parses one request from the front of buffer; on Complete the consumed bytes are removed.
ParseResult parseRequest(QByteArray &buffer, FakeRequest &request, bool &keepAlive, bool &wantsContinue)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // More than 64 KiB without the blank line that ends the headers is refused instead of being
    // waited on any longer.
    if (headerEnd < 0)
        return buffer.size() > MaxHeaderBytes ? ParseResult::Invalid : ParseResult::Incomplete;

    // Splitting at the line feed leaves a carriage return at the end of each line, which the
    // trimming below takes off.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1."))
        return ParseResult::Invalid;

    FakeRequest parsed;
    parsed.method = requestLine.at(0);
    parsed.target = requestLine.at(1);
    const bool http10 = requestLine.at(2) == "HTTP/1.0";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // Only the first colon separates, so "Host: localhost:8080" keeps its port in the value. A
        // line with no colon, or with nothing before it, makes the request invalid.
        if (colon <= 0)
            return ParseResult::Invalid;
        parsed.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    const QByteArray connection = parsed.header(QByteArrayLiteral("Connection")).toLower();
    // The default differs by version: HTTP/1.0 closes unless the client asks to keep the
    // connection, and HTTP/1.1 keeps it unless the client asks to close.
    keepAlive = http10 ? connection.contains("keep-alive") : !connection.contains("close");

    // The 4 bytes are the "\r\n\r\n" itself: headers that end at offset 50 make the body start at
    // 54.
    qsizetype consumed = headerEnd + 4;
    const bool chunked = parsed.header(QByteArrayLiteral("Transfer-Encoding")).toLower().contains("chunked");
    // Chunked coding is looked at first, so a Content-Length sent beside it is ignored.
    if (chunked) {
        QByteArray body;
        qsizetype at = consumed;
        for (;;) {
            const qsizetype lineEnd = buffer.indexOf("\r\n", at);
            if (lineEnd < 0)
                return ParseResult::Incomplete;
            QByteArray sizeText = buffer.mid(at, lineEnd - at);
            // Chunk extensions are cut off before the number is read as hexadecimal: "1a;name=x"
            // is a chunk of 26 bytes.
            if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
                sizeText.truncate(semicolon);
            bool ok = false;
            const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
            // Testing the chunk's own size first keeps the sum that follows from overflowing; the
            // sum then holds the whole body to the same limit as one with a Content-Length.
            if (!ok || size < 0 || size > MaxBodyBytes || body.size() + size > MaxBodyBytes)
                return ParseResult::Invalid;
            at = lineEnd + 2;
            if (size == 0) {
                // Trailers end with an empty line.
                for (;;) {
                    const qsizetype trailerEnd = buffer.indexOf("\r\n", at);
                    if (trailerEnd < 0)
                        return ParseResult::Incomplete;
                    // A line break found right at the reading position means the line is empty,
                    // which ends the trailers. Trailer lines before it are skipped and do not
                    // reach the request's headers.
                    const bool last = trailerEnd == at;
                    at = trailerEnd + 2;
                    if (last)
                        break;
                }
                break;
            }
            // The extra 2 bytes are the line break that closes each chunk's data; it has to be in
            // the buffer before the chunk is taken.
            if (buffer.size() < at + size + 2) {
                wantsContinue = true;
                return ParseResult::Incomplete;
            }
            body.append(buffer.constData() + at, size);
            at += size + 2;
        }
        parsed.body = body;
        consumed = at;
    } else if (parsed.hasHeader(QByteArrayLiteral("Content-Length"))) {
        bool ok = false;
        const qlonglong length = parsed.header(QByteArrayLiteral("Content-Length")).toLongLong(&ok);
        if (!ok || length < 0 || length > MaxBodyBytes)
            return ParseResult::Invalid;
        if (buffer.size() < consumed + length) {
            // The headers are complete and the body is not, which is when a client may be holding
            // it back for an interim reply.
            wantsContinue = true;
            return ParseResult::Incomplete;
        }
        parsed.body = buffer.mid(consumed, length);
        consumed += length;
    }

    const qsizetype question = parsed.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? parsed.target : parsed.target.left(question);
    // Decoding the whole path makes an encoded slash look like a real one, so this form is not
    // used for matching; process splits the raw target for that.
    parsed.path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
    if (question >= 0)
        parsed.query.setQuery(QString::fromUtf8(parsed.target.mid(question + 1)));

    // Only this request's bytes go. Whatever follows them is the start of the next request and
    // stays for the next call.
    buffer.remove(0, consumed);
    request = std::move(parsed);
    return ParseResult::Complete;
}

QByteArray serialize(const FakeResponse &response, bool keepAlive, bool headOnly, qint64 declaredLength = -1)
{
    QByteArray reason = response.reason.isEmpty() ? standardReason(response.status) : response.reason;
    // A reason phrase must stay on the status line whatever a test puts in it.
    reason.replace('\r', ' ').replace('\n', ' ');
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason + "\r\n";
    bool hasDate = false;
    for (const auto &[name, value] : response.headers) {
        const QByteArray lower = name.toLower();
        // These three headers describe how the reply is framed, so they are written below from the
        // actual body and connection state and a handler's own values are dropped.
        if (lower == "content-length" || lower == "connection" || lower == "transfer-encoding")
            continue;
        // A Date set by a handler or a fault is kept, and the current time is added only when
        // there is none.
        hasDate = hasDate || lower == "date";
        out += name + ": " + value + "\r\n";
    }
    if (!hasDate)
        out += "Date: " + httpDate() + "\r\n";
    // These statuses have no body in HTTP. Sending one would make the client read its bytes as the
    // start of the next reply.
    const bool bodyless =
        response.status == 204 || response.status == 304 || (response.status >= 100 && response.status < 200);
    // A declared length of 0 or more replaces the real size, so a fault can promise more or less
    // than is sent. A HEAD reply names the length of the body it leaves out.
    if (!bodyless)
        out += "Content-Length: "
            + QByteArray::number(declaredLength >= 0 ? declaredLength : qint64(response.body.size())) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    if (!headOnly && !bodyless)
        out += response.body;
    return out;
}

} // namespace

void FakeHttpServer::Private::onNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = server->nextPendingConnection())
        serve(socket);
}

void FakeHttpServer::Private::serve(QTcpSocket *socket)
{
    auto *state = new ConnectionState;
    // The state dies with its socket, and the timers and signal connections that use it as context
    // end with it. That is why the lambdas below may hold a plain pointer to it.
    state->setParent(socket);
    state->id = nextConnectionId.fetch_add(1);
    {
        QMutexLocker lock(&mutex);
        ++stats.acceptedConnections;
        ++stats.openConnections;
        stats.peakOpenConnections = std::max(stats.peakOpenConnections, stats.openConnections);
    }

    // Becomes null when the socket is destroyed, which code that runs later from a timer has to
    // check before using it.
    QPointer<QTcpSocket> guard(socket);
    // Both the end of a reply and the loss of the connection call this; the flag makes the second
    // call do nothing, so a request is taken off the count once.
    auto finishRequest = [this, state] {
        if (!state->counted)
            return;
        state->counted = false;
        QMutexLocker lock(&mutex);
        --stats.inFlightRequests;
    };

    // Declared before use so that the reply path can call back into the parser.
    auto process = std::make_shared<std::function<void()>>();

    // Writes the response, shaped by the fault's settings, and then either closes the connection
    // or asks for the next request. That goes through the event loop and not by a direct call, so
    // a run of requests already in the buffer does not nest deeper on the stack with each one.
    auto sendReply = [guard, state, finishRequest, process](const FakeResponse &response, bool keepAlive,
                                                            bool headOnly, qsizetype cutAt, const Fault &shape) {
        if (!guard)
            return;
        QByteArray bytes = serialize(response, keepAlive, headOnly, shape.declaredLength);
        // The body is the tail of the serialized reply, so taking off its length gives where the
        // headers end: a reply of 180 bytes with a body of 50 puts that at 130.
        const qsizetype head = bytes.size() - (headOnly ? 0 : response.body.size());
        if (shape.stallAfterHeaders || shape.dripInterval.count() > 0) {
            // The request stays in flight: the reply never completes while the client waits.
            state->closing = true;
            guard->write(bytes.left(head));
            // A drip interval takes effect even when the stall is set too. Without one nothing
            // more is written, and the connection stays open until the client leaves or the server
            // stops.
            if (shape.dripInterval.count() > 0) {
                auto *drip = new QTimer(state);
                auto rest = std::make_shared<QByteArray>(bytes.mid(head));
                QObject::connect(drip, &QTimer::timeout, state, [guard, drip, rest] {
                    // The tick after the last byte closes the connection. With 10 bytes at 100 ms
                    // the last one goes out after 1 second and the close follows at 1.1 seconds.
                    if (!guard || rest->isEmpty()) {
                        drip->stop();
                        if (guard)
                            guard->disconnectFromHost();
                        return;
                    }
                    guard->write(rest->left(1));
                    rest->remove(0, 1);
                });
                drip->start(shape.dripInterval);
            }
            return;
        }
        // The headers are already written for the full body. With a body of 1000 bytes cut at 300,
        // the client is promised 1000 and gets 300; a cut beyond the end sends everything.
        if (cutAt >= 0 && !headOnly)
            bytes.truncate(head + std::min(cutAt, response.body.size()));
        guard->write(bytes);
        finishRequest();
        state->busy = false;
        if (cutAt >= 0 && shape.reset) {
            state->closing = true;
            // The shortened reply has to reach the system's socket before the reset, because
            // aborting throws away what Qt still holds.
            guard->flush();
            closeWithReset(guard);
            return;
        }
        // After a cut body or a declared length the client can no longer tell where this reply
        // ends, so the connection is not used for another one.
        if (!keepAlive || cutAt >= 0 || shape.declaredLength >= 0) {
            state->closing = true;
            guard->disconnectFromHost();
            return;
        }
        // Bytes that came while this request was answered are the next request.
        QTimer::singleShot(0, state, [process] { (*process)(); });
    };

    *process = [this, guard, state, finishRequest, sendReply]() {
        // Every arrival of bytes calls this. While a request is being answered, perhaps after a
        // delay, the next one waits, so replies leave in the order of their requests.
        if (!guard || state->busy || state->closing)
            return;
        FakeRequest request;
        bool keepAlive = true;
        bool wantsContinue = false;
        const ParseResult result = parseRequest(state->buffer, request, keepAlive, wantsContinue);
        if (result == ParseResult::Incomplete) {
            // A client that waits for "100 Continue" before sending a large body gets it once the headers are in.
            if (wantsContinue && !state->sentContinue) {
                const qsizetype headerEnd = state->buffer.indexOf("\r\n\r\n");
                const QByteArray head = state->buffer.left(headerEnd).toLower();
                // The headers are lower-cased first, and the leading line feed ties the match to
                // the start of a line, so the same text inside another header's value does not
                // count.
                if (head.contains("\nexpect: 100-continue")) {
                    state->sentContinue = true;
                    guard->write("HTTP/1.1 100 Continue\r\n\r\n");
                }
            }
            return;
        }
        if (result == ParseResult::Invalid) {
            // After a request that cannot be parsed there is no telling where the next one starts,
            // so the connection ends with the 400.
            state->closing = true;
            FakeResponse bad = FakeResponse::bytes("Bad Request", "text/plain", 400);
            guard->write(serialize(bad, false, false));
            guard->disconnectFromHost();
            return;
        }
        state->sentContinue = false;
        state->busy = true;
        state->counted = true;
        request.connectionId = state->id;

        const qsizetype question = request.target.indexOf('?');
        const QList<QString> segments = splitRawPath(question < 0 ? request.target : request.target.left(question));

        FakeHandler handler;
        std::optional<Fault> fault;
        std::chrono::milliseconds wire{0};
        {
            // The lock covers only the lookup. The handler is copied out and called after it is
            // released, so a handler may itself call methods that take this mutex, which is not
            // recursive.
            QMutexLocker lock(&mutex);
            wire = latency;
            ++stats.requests;
            ++stats.inFlightRequests;
            stats.peakInFlightRequests = std::max(stats.peakInFlightRequests, stats.inFlightRequests);
            // The first matching route in order of registration wins, so a specific pattern has to
            // be registered before a wider one that also matches. Methods must be equal: a HEAD
            // request does not use a GET route.
            for (const Route &route : std::as_const(routes)) {
                QHash<QString, QString> captures;
                if (route.method == request.method && route.pattern.match(segments, &captures)) {
                    handler = route.handler;
                    request.params = captures;
                    break;
                }
            }
            // Faults are searched from the newest back, and only one applies. A later fault hides
            // an earlier one on the same path until its count is used up.
            for (qsizetype i = faults.size() - 1; i >= 0; --i) {
                FaultEntry &entry = faults[i];
                if (entry.remaining == 0)
                    continue;
                if (!entry.method.isEmpty() && entry.method != request.method)
                    continue;
                if (!entry.pattern.match(segments, nullptr))
                    continue;
                // The count goes down when the fault is picked: with 2, the first two matching
                // requests get it and the third falls through to an older fault or none.
                if (entry.remaining > 0)
                    --entry.remaining;
                fault = entry.fault;
                break;
            }
            // Logged once the connection id and captures are filled in and before the handler
            // runs, so requests without a route, or whose reply is never sent, are in the log as
            // well.
            log.append(request);
        }

        FakeResponse response = FakeResponse::bytes("Not Found", "text/plain", 404);
        if (handler) {
            // A throwing handler must not take the server thread down with it; the test sees a 500 instead.
            try {
                response = handler(request);
            } catch (const std::exception &error) {
                response = FakeResponse::bytes(QByteArray("Handler failed: ") + error.what(), "text/plain", 500);
            } catch (...) {
                response = FakeResponse::bytes("Handler failed", "text/plain", 500);
            }
        }
        const bool headOnly = request.method == "HEAD";
        std::chrono::milliseconds delay = wire;
        qsizetype cutAt = -1;
        Fault shape;

        // The order matters. The transform sees the handler's response, the single settings then
        // override its result, the coding compresses the final body, and the damage comes last so
        // that it hits the encoded bytes. A path without a route takes part too, starting from the
        // 404.
        if (fault) {
            if (fault->transform)
                response = fault->transform(std::move(response));
            if (fault->status)
                response.status = *fault->status;
            if (!fault->reason.isEmpty())
                response.reason = fault->reason;
            if (fault->body) {
                response.body = *fault->body;
                if (!fault->contentType.isEmpty())
                    response.setHeader(QByteArrayLiteral("Content-Type"), fault->contentType);
            }
            if (!fault->redirectTo.isEmpty()) {
                response.status = 302;
                // Without a phrase from the fault, one left by the handler is dropped, so that the
                // standard phrase for 302 is sent.
                if (fault->reason.isEmpty())
                    response.reason.clear();
                response.setHeader(QByteArrayLiteral("Location"), fault->redirectTo.toUtf8());
            }
            if (!fault->encoding.isEmpty()) {
                // A coding that encodeBody() does not know leaves both the body and its headers as
                // they were.
                if (auto encoded = encodeBody(fault->encoding, response.body)) {
                    response.body = *encoded;
                    response.setHeader(QByteArrayLiteral("Content-Encoding"), fault->encoding);
                }
            }
            if (fault->damageBody && response.body.size() > 20) {
                // The coding's header stays readable, so the damage shows only once the client decodes.
                const qsizetype middle = response.body.size() / 2;
                // A body of 100 bytes is overwritten from byte 42 to 57; at 21 bytes the limits
                // leave only bytes 10 to 12. The first 10 bytes and the last 8, the sizes of a
                // plain gzip header and trailer, stay intact.
                for (qsizetype i = std::max<qsizetype>(10, middle - 8); i < std::min(response.body.size() - 8, middle + 8); ++i)
                    response.body[i] = char(0xff);
            }
            // The fault's delay comes on top of the general latency: 100 ms and 200 ms make the
            // reply wait 300 ms.
            delay += fault->delay;
            cutAt = fault->truncateBodyAt;
            shape.reset = fault->reset;
            shape.stallAfterHeaders = fault->stallAfterHeaders;
            shape.dripInterval = fault->dripInterval;
            shape.declaredLength = fault->declaredLength;
            // No reply is sent on this path, so the request stays busy and in flight until the
            // connection ends. A hang only marks the connection as closing and leaves it open.
            if (fault->dropConnection || fault->hang) {
                const bool drop = fault->dropConnection;
                const bool reset = fault->reset;
                auto act = [guard, state, drop, reset] {
                    if (!guard)
                        return;
                    state->closing = true;
                    if (drop && reset)
                        closeWithReset(guard);
                    else if (drop)
                        guard->abort();
                };
                if (delay.count() > 0)
                    QTimer::singleShot(delay, state, act);
                else
                    act();
                return;
            }
        }

        if (delay.count() > 0) {
            // A timer, not a sleep: many delayed requests must wait side by side on this one thread.
            QTimer::singleShot(delay, state, [sendReply, response, keepAlive, headOnly, cutAt, shape] {
                sendReply(response, keepAlive, headOnly, cutAt, shape);
            });
        } else {
            sendReply(response, keepAlive, headOnly, cutAt, shape);
        }
    };

    QObject::connect(socket, &QTcpSocket::readyRead, state, [guard, state, process] {
        if (!guard)
            return;
        // The bytes are stored even while a request is being answered; process decides whether
        // they can be used yet.
        state->buffer.append(guard->readAll());
        (*process)();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, state, [this, guard, finishRequest] {
        // A client that leaves before its reply would otherwise stay counted as in flight.
        finishRequest();
        {
            QMutexLocker lock(&mutex);
            --stats.openConnections;
        }
        // The socket is still emitting its signal here, so it is deleted later from the event loop
        // and not on the spot.
        if (guard)
            guard->deleteLater();
    });
    // The slot holds `process`, which captures the state; break the cycle when the socket goes.
    QObject::connect(state, &QObject::destroyed, [process] { *process = nullptr; });

    // Bytes may have arrived before readyRead was connected, and no signal would come for those.
    if (socket->bytesAvailable() > 0) {
        state->buffer.append(socket->readAll());
        (*process)();
    }
}

// Builds a gzip stream that inflates to the given number of zero bytes without ever holding them
// all: one block of 1 MiB is fed to zlib again and again.
QByteArray gzipOfZeros(qint64 inflatedSize)
{
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 left = inflatedSize;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 step = std::min<qint64>(left, zeros.size());
        left -= step;
        // The last step finishes the stream. For 2.5 MiB the steps are 1, 1 and 0.5 MiB, with
        // Z_FINISH on the third; a size of 0 finishes at once and gives a valid empty gzip.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(step);
        // A completely filled chunk may mean that more output is waiting, so zlib is called again
        // until it leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            deflate(&stream, flush);
            out.append(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

FakeHttpServer::FakeHttpServer()
    : d(std::make_unique<Private>())
{
}

FakeHttpServer::~FakeHttpServer()
{
    stop();
}

// Starts the thread and listens on the loopback address, restarting if the server already runs.
// Port 0 lets the system choose a free one, which port() then gives. The call returns once
// listening has succeeded or failed.
bool FakeHttpServer::start(quint16 port)
{
    stop();
    d->thread = new QThread;
    d->thread->setObjectName(QStringLiteral("FakeHttpServer"));
    d->context = new QObject;
    d->context->moveToThread(d->thread);
    d->thread->start();

    bool listening = false;
    // Through HandOff: the blocking call's wait inside Qt is out of ThreadSanitizer's sight.
    Shared::Extensions::HandOff::invoke(
        d->context,
        [this, port, &listening] {
            // The server is created on the thread that will run it, because its sockets and
            // notifiers belong to the thread they are made on.
            d->server = new QTcpServer(d->context);
            d->server->setMaxPendingConnections(std::numeric_limits<int>::max());
            d->server->setListenBacklogSize(256);
            QObject::connect(d->server, &QTcpServer::newConnection, d->context, [this] { d->onNewConnection(); });
            listening = d->server->listen(QHostAddress::LocalHost, port);
            if (listening)
                d->port = d->server->serverPort();
        },
        Qt::BlockingQueuedConnection);

    if (!listening) {
        // The thread and the context exist even though listening failed, and stop() takes them
        // down again.
        stop();
        return false;
    }
    return true;
}

// Closes everything on the server thread and then ends the thread. It must not be called from a
// handler, as the blocking call would wait for the very thread it runs on. Routes, faults and the
// log survive, so a later start() serves the same ones.
void FakeHttpServer::stop()
{
    if (!d->thread)
        return;
    Shared::Extensions::HandOff::invoke(
        d->context,
        [this] {
            if (d->server)
                d->server->close();
            // Sockets are children of the server; aborting them ends hanging and delayed requests too.
            if (d->server) {
                const auto sockets = d->server->findChildren<QTcpSocket *>();
                for (QTcpSocket *socket : sockets)
                    socket->abort();
            }
            // Deleted on its own thread, since the sockets and timers below it may be destroyed
            // only there.
            delete d->context;
            d->context = nullptr;
            d->server = nullptr;
        },
        Qt::BlockingQueuedConnection);
    d->thread->quit();
    // A QThread must have finished before it is deleted, so the wait cannot be left out.
    d->thread->wait();
    delete d->thread;
    d->thread = nullptr;
    d->port = 0;
    QMutexLocker lock(&d->mutex);
    // No connection outlives the thread, so both counts go to zero; the totals and peaks stay
    // readable after the stop.
    d->stats.openConnections = 0;
    d->stats.inFlightRequests = 0;
}

quint16 FakeHttpServer::port() const
{
    return d->port;
}

QUrl FakeHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port()));
}

void FakeHttpServer::route(const QByteArray &method, const QString &pattern, FakeHandler handler)
{
    QMutexLocker lock(&d->mutex);
    const QByteArray upper = method.toUpper();
    const QList<QString> segments = splitPath(pattern);
    // Registering the same method and pattern again swaps the handler and keeps the route's place
    // in the matching order. Segments are compared, so a leading slash makes no difference, but
    // "{id}" and "{name}" count as different patterns.
    for (Route &existing : d->routes) {
        if (existing.method == upper && existing.pattern.segments == segments) {
            existing.handler = std::move(handler);
            return;
        }
    }
    d->routes.append(Route{upper, Pattern(pattern), std::move(handler)});
}

void FakeHttpServer::addFault(const QByteArray &method, const QString &pattern, Fault fault)
{
    QMutexLocker lock(&d->mutex);
    // Taken out first, because the fault is moved into the entry before its count is set. An empty
    // method makes the fault apply to every method.
    const int times = fault.times;
    d->faults.append(FaultEntry{method.toUpper(), Pattern(pattern), std::move(fault), times});
}

void FakeHttpServer::clearFaults()
{
    QMutexLocker lock(&d->mutex);
    d->faults.clear();
}

void FakeHttpServer::setLatency(std::chrono::milliseconds latency)
{
    QMutexLocker lock(&d->mutex);
    // A negative latency counts as none. Each request reads the value when it is parsed, so those
    // already waiting keep their delay.
    d->latency = std::max(std::chrono::milliseconds{0}, latency);
}

std::chrono::milliseconds FakeHttpServer::latency() const
{
    QMutexLocker lock(&d->mutex);
    return d->latency;
}

FakeServerStats FakeHttpServer::stats() const
{
    QMutexLocker lock(&d->mutex);
    return d->stats;
}

void FakeHttpServer::resetStats()
{
    QMutexLocker lock(&d->mutex);
    d->stats.acceptedConnections = 0;
    d->stats.requests = 0;
    // What is open or in flight now is not reset, so the peaks restart from it: with 3 connections
    // open the new peak is 3, not 0.
    d->stats.peakOpenConnections = d->stats.openConnections;
    d->stats.peakInFlightRequests = d->stats.inFlightRequests;
}

QList<FakeRequest> FakeHttpServer::requestLog() const
{
    QMutexLocker lock(&d->mutex);
    // A copy of its own: a shared one would be moved from when the server thread next grows the log.
    QList<FakeRequest> log = d->log;
    log.detach();
    return log;
}

void FakeHttpServer::clearRequestLog()
{
    QMutexLocker lock(&d->mutex);
    d->log.clear();
}

} // namespace Tavrel::Tools
