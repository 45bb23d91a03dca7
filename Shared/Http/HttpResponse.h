#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

namespace Tavrel::Shared::Http {

// What came back for one request. Either a reply arrived (error empty, status set) or the exchange failed in
// transport (error set, status 0, no headers and no body).
struct HttpResponse
{
    int status = 0;
    QString reason; // the server's own text from the status line, empty over HTTP/2
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;                              // decoded from its content encoding
    QUrl url;                                     // the final address, after redirects
    QString error;                                // transport failure text; empty when a reply arrived
    QString bodyFile; // the file the body went to, for a request with a download path that succeeded

    [[nodiscard]] bool isTransportError() const { return !error.isEmpty(); }
    [[nodiscard]] bool isSuccess() const { return error.isEmpty() && status >= 200 && status < 300; }
    // The first header of that name, compared without regard to case.
    [[nodiscard]] std::optional<QByteArray> header(const QByteArray &name) const;
    [[nodiscard]] QList<QByteArray> headerValues(const QByteArray &name) const;
    [[nodiscard]] QString text() const { return QString::fromUtf8(body); }

    static HttpResponse transportError(const QUrl &url, const QString &error);
};

} // namespace Tavrel::Shared::Http
