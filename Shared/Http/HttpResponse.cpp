/*
 * Looks up reply headers by name and builds the reply that stands for a failed exchange.
 */
#include "Shared/Http/HttpResponse.h"

namespace Tavrel::Shared::Http {

std::optional<QByteArray> HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Keeps arrival order, for names that may come several times, such as Set-Cookie; empty when there
// is none.
QList<QByteArray> HttpResponse::headerValues(const QByteArray &name) const
{
    QList<QByteArray> values;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    return values;
}

// The text must not be empty, since isTransportError() tests just that.
HttpResponse HttpResponse::transportError(const QUrl &url, const QString &error)
{
    HttpResponse response;
    response.url = url;
    response.error = error;
    return response;
}

} // namespace Tavrel::Shared::Http
