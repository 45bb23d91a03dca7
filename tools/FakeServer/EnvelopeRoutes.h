#pragma once

#include "tools/FakeServer/FakeHttpServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace Tavrel::Tools {

// The error-tracking service's envelope endpoint, "POST /api/<project>/envelope/": it checks the request as the
// real service does (the "X-Sentry-Auth" header with a sentry_key, an envelope whose item lengths add up),
// answers 200 {"id"} and keeps every envelope it received, with its content type, so that tests can read them
// back. Installed on any fake HTTP server (the service runs on a host of its own); delays and dropped replies
// come from the server's fault injection.
class EnvelopeRoutes
{
public:
    struct Item
    {
        QJsonObject header; // {"type", "length", ...}
        QByteArray payload;

        [[nodiscard]] QString type() const;
        // The payload as a JSON object (events and sessions are objects); empty when it is not one.
        [[nodiscard]] QJsonObject json() const;
    };

    struct Envelope
    {
        QString project;
        QByteArray auth;        // the X-Sentry-Auth header as sent
        QByteArray contentType; // the Content-Type header as sent
        QList<QPair<QByteArray, QByteArray>> requestHeaders;
        QByteArray raw; // the body as it arrived
        QJsonObject header;
        QList<Item> items;
        bool accepted = false; // it passed the checks and was answered 200
        QString error;         // why it was refused

        // The items of that type, in order.
        [[nodiscard]] QList<Item> itemsOfType(const QString &type) const;
    };

    // Only envelopes whose auth names this key are taken (empty: any key).
    explicit EnvelopeRoutes(FakeHttpServer &http, QString publicKey = {});
    ~EnvelopeRoutes();
    EnvelopeRoutes(const EnvelopeRoutes &) = delete;
    EnvelopeRoutes &operator=(const EnvelopeRoutes &) = delete;

    // Every envelope received, accepted or not, in order of arrival.
    [[nodiscard]] QList<Envelope> received() const;
    // The accepted envelopes' items of that type ("event", "session"), in order of arrival.
    [[nodiscard]] QList<Item> items(const QString &type) const;
    void clear();

    // Parses one envelope body; false with the reason when it is not a well-formed envelope.
    static bool parse(const QByteArray &body, Envelope &out);

private:
    struct State;
    // Shared with the handler, which may outlive this object inside the server.
    std::shared_ptr<State> m_state;
};

} // namespace Tavrel::Tools
