/*
 * Keeps the headers of one request and the names of those that are secret, matching names without
 * regard to case. There is one entry per name as long as headers are added through setHeader().
 */
#include "Shared/Http/HttpRequest.h"

namespace Tavrel::Shared::Http {

HttpRequest::HttpRequest(QUrl address, QByteArray verb)
    : method(std::move(verb))
    , url(std::move(address))
{
}

// The name stays in secretHeaders when its header is replaced or removed, so setting X-Key as
// secret and later again without the flag leaves it secret.
void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value, bool secret)
{
    removeHeader(name);
    headers.append({name, value});
    // Built-in secret names and names already listed are not added again.
    if (secret && !isSecretHeader(name))
        secretHeaders.append(name);
}

void HttpRequest::removeHeader(const QByteArray &name)
{
    headers.removeIf([&name](const auto &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

std::optional<QByteArray> HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

bool HttpRequest::isSecretHeader(const QByteArray &name) const
{
    static const QByteArray alwaysSecret[] = {
        QByteArrayLiteral("Authorization"),
        QByteArrayLiteral("Proxy-Authorization"),
        QByteArrayLiteral("Cookie"),
    };
    for (const QByteArray &secret : alwaysSecret) {
        if (name.compare(secret, Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const QByteArray &secret : secretHeaders) {
        if (name.compare(secret, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace Tavrel::Shared::Http
