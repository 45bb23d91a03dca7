#pragma once

#include "Shared/Http/CancellationToken.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace Tavrel::Shared::Http {

// One request for HttpClient. Headers marked secret (and always "Authorization", "Proxy-Authorization" and
// "Cookie") are sent only to the origin (scheme, host and port) of the address they were set for: a redirect to
// another origin goes out without them.
struct HttpRequest
{
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<QByteArray> secretHeaders; // names, compared without regard to case
    QByteArray body;                 // sent when not empty, and always with POST, PUT and PATCH
    // The whole exchange, redirects and body included; none: the client's default. Zero: no limit on the whole,
    // for a download that may take as long as its size needs; give it a stall limit instead.
    std::optional<std::chrono::milliseconds> timeout;
    // Ends the exchange as timed out when fewer than 64 bytes a second move for this long (whole seconds;
    // waiting for a free connection and connecting included). None: no such limit.
    std::optional<std::chrono::milliseconds> stallTimeout;
    // 0: a redirect reply is handed back as it is; one hop more than this ends as a transport failure.
    int maxRedirects = 10;
    // A redirect to another origin ends the request as a transport failure, before anything is sent there. For
    // addresses that must not lead away from the server even without their secrets (its page images).
    bool sameOriginOnly = false;
    // When set, a successful (2xx) body is written to this file instead of memory; the file appears only once the
    // body is complete.
    QString downloadPath;
    // A body longer than this many bytes (after decoding) ends the exchange as a transport failure; -1: no limit.
    qint64 maxBodySize = -1;
    std::optional<CancellationToken> cancellation;

    HttpRequest() = default;
    explicit HttpRequest(QUrl address, QByteArray verb = QByteArrayLiteral("GET"));

    // Replaces a header of the same name (compared without regard to case).
    void setHeader(const QByteArray &name, const QByteArray &value, bool secret = false);
    void removeHeader(const QByteArray &name);
    [[nodiscard]] std::optional<QByteArray> header(const QByteArray &name) const;
    [[nodiscard]] bool isSecretHeader(const QByteArray &name) const;
};

} // namespace Tavrel::Shared::Http
