/*
 * Answers one POST route with the checks of an envelope intake and remembers what came in. The
 * constructor puts a handler into the HTTP server; it checks the auth header, then the key, then
 * the body through parse(), and appends a record whether or not the request passed. Handler and
 * object share one State, whose mutex guards the record list. Readers get copies, so they can walk
 * the records while further requests arrive.
 */
#include "tools/FakeServer/EnvelopeRoutes.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <utility>

namespace Tavrel::Tools {

struct EnvelopeRoutes::State
{
    mutable QMutex mutex;
    QString publicKey;
    QList<Envelope> received;
};

namespace {

FakeResponse refuse(int status, const QString &detail)
{
    const QJsonObject body{{QStringLiteral("detail"), detail}};
    return FakeResponse::json(QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

// Leaves out untouched on failure; Item::json() relies on this to return an empty object. An array
// or a bare value is refused even when it is valid JSON.
bool parseObjectLine(const QByteArray &line, QJsonObject &out)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    out = document.object();
    return true;
}

// The value of one "name=value" pair of the auth header, or empty.
QString authValue(const QByteArray &auth, const QString &name)
{
    // The name must follow the start, a space or a comma, so a longer name that merely ends in it
    // does not match. "Sentry sentry_key=abc, x=7" gives "abc" for sentry_key.
    const QRegularExpression pair(QStringLiteral("(?:^|[\\s,])") + QRegularExpression::escape(name) +
                                  QStringLiteral("=([^,\\s]+)"));
    const QRegularExpressionMatch match = pair.match(QString::fromLatin1(auth));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QString EnvelopeRoutes::Item::type() const
{
    return header.value(QStringLiteral("type")).toString();
}

QJsonObject EnvelopeRoutes::Item::json() const
{
    QJsonObject object;
    parseObjectLine(payload, object);
    return object;
}

QList<EnvelopeRoutes::Item> EnvelopeRoutes::Envelope::itemsOfType(const QString &type) const
{
    QList<Item> out;
    for (const Item &item : items) {
        if (item.type() == type)
            out.append(item);
    }
    return out;
}

// On failure the header and the items read so far stay in out, so the record of a refused envelope
// still shows how far parsing got.
bool EnvelopeRoutes::parse(const QByteArray &body, Envelope &out)
{
    qsizetype at = body.indexOf('\n');
    // A header without a newline is refused; a header and its newline alone make an envelope with
    // no items.
    if (at < 0 || !parseObjectLine(body.left(at), out.header)) {
        out.error = QStringLiteral("the envelope header is not a JSON object on the first line");
        return false;
    }
    ++at;
    while (at < body.size()) {
        const qsizetype end = body.indexOf('\n', at);
        Item item;
        if (!parseObjectLine(body.mid(at, end < 0 ? -1 : end - at), item.header)) {
            out.error = QStringLiteral("an item header is not a JSON object");
            return false;
        }
        if (end < 0) {
            out.error = QStringLiteral("an item header has no payload");
            return false;
        }
        at = end + 1;
        if (item.header.contains(QStringLiteral("length"))) {
            // A length that is not a whole number becomes -1 and is refused below. A payload taken
            // by length may contain newlines itself; the byte after it must be a newline or the
            // end of the body.
            const qsizetype length = item.header.value(QStringLiteral("length")).toInteger(-1);
            if (length < 0 || at + length > body.size()) {
                out.error = QStringLiteral("an item's length runs past the envelope");
                return false;
            }
            item.payload = body.mid(at, length);
            at += length;
            if (at < body.size()) {
                if (body.at(at) != '\n') {
                    out.error = QStringLiteral("an item's payload is longer than its length");
                    return false;
                }
                ++at;
            }
        } else {
            // Without a length the payload is one line, ending at the next newline or at the end
            // of the body.
            const qsizetype payloadEnd = body.indexOf('\n', at);
            item.payload = body.mid(at, payloadEnd < 0 ? -1 : payloadEnd - at);
            at = payloadEnd < 0 ? body.size() : payloadEnd + 1;
        }
        out.items.append(std::move(item));
    }
    return true;
}

EnvelopeRoutes::EnvelopeRoutes(FakeHttpServer &http, QString publicKey)
    : m_state(std::make_shared<State>())
{
    m_state->publicKey = std::move(publicKey);
    const std::shared_ptr<State> state = m_state;

    http.route("POST", QStringLiteral("/api/{project}/envelope/"), [state](const FakeRequest &request) {
        Envelope envelope;
        envelope.project = request.params.value(QStringLiteral("project"));
        envelope.auth = request.header("X-Sentry-Auth");
        envelope.contentType = request.header("Content-Type");
        envelope.requestHeaders = request.headers;
        envelope.raw = request.body;

        QString expectedKey;
        {
            // The lock covers just this copy, so parsing does not hold up other requests or
            // readers.
            QMutexLocker lock(&state->mutex);
            expectedKey = state->publicKey;
        }
        FakeResponse response;
        const QString key = authValue(envelope.auth, QStringLiteral("sentry_key"));
        // Both auth checks come before parsing, so a record refused with 401 or 403 has its raw
        // body but no parsed header or items.
        if (!envelope.auth.startsWith("Sentry ") || key.isEmpty()) {
            envelope.error = QStringLiteral("missing authorization information");
            response = refuse(401, envelope.error);
        } else if (!expectedKey.isEmpty() && key != expectedKey) {
            envelope.error = QStringLiteral("unknown public key");
            response = refuse(403, envelope.error);
        } else if (!parse(request.body, envelope)) {
            response = refuse(400, envelope.error);
        } else {
            envelope.accepted = true;
            const QJsonObject body{{QStringLiteral("id"), envelope.header.value(QStringLiteral("event_id"))}};
            response = FakeResponse::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
        }
        QMutexLocker lock(&state->mutex);
        state->received.append(std::move(envelope));
        return response;
    });
}

// The route stays installed; the handler's own reference keeps the state alive.
EnvelopeRoutes::~EnvelopeRoutes() = default;

QList<EnvelopeRoutes::Envelope> EnvelopeRoutes::received() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->received;
}

QList<EnvelopeRoutes::Item> EnvelopeRoutes::items(const QString &type) const
{
    QList<Item> out;
    // Walks a snapshot: received() has released the mutex before the loop starts.
    for (const Envelope &envelope : received()) {
        if (envelope.accepted)
            out.append(envelope.itemsOfType(type));
    }
    return out;
}

void EnvelopeRoutes::clear()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->received.clear();
}

} // namespace Tavrel::Tools
