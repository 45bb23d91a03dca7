#pragma once

#include "Shared/Http/HttpClient.h"
#include "Shared/Http/RestRequest.h"

#include <QFuture>
#include <QMutex>
#include <QUrl>

#include <memory>

namespace Tavrel::Shared::Http {

// The client of one server: a base address, headers sent with every request, and a pool of its own. A resource
// path is taken relative to the base address ("/" added to the base when it lacks one, a leading "/" of the path
// dropped), so a server under a sub-path works; a path that would lead to another origin than the base address is
// refused without sending anything. Safe to use from any thread.
class RestClient
{
public:
    explicit RestClient(QUrl baseUrl, HttpClientOptions options = {});
    ~RestClient();
    RestClient(const RestClient &) = delete;
    RestClient &operator=(const RestClient &) = delete;

    [[nodiscard]] QUrl baseUrl() const { return m_baseUrl; }

    // Replaces a default header of the same name. "Authorization" is always treated as secret.
    void addDefaultHeader(const QByteArray &name, const QByteArray &value, bool secret = false);
    [[nodiscard]] std::optional<QByteArray> defaultHeader(const QByteArray &name) const;
    [[nodiscard]] QList<QPair<QByteArray, QByteArray>> defaultHeaders() const;

    // The address the request goes to, or an error text when it cannot be formed or leaves the base's origin.
    [[nodiscard]] QUrl buildUrl(const RestRequest &request, QString *error = nullptr) const;
    // The whole exchange as it would be sent: address, method, default and own headers, body.
    [[nodiscard]] HttpRequest buildRequest(const RestRequest &request, QString *error = nullptr) const;

    // The largest reply body (after decoding) held in memory for a request that sets no limit of its own; a
    // download to a file has none.
    [[nodiscard]] static constexpr qint64 maxReplyInMemory() { return qint64(256) * 1024 * 1024; }

    // Never fails outright: a request that cannot be sent completes at once as a transport failure.
    [[nodiscard]] QFuture<HttpResponse> send(const RestRequest &request);

    // Ends the running requests as transport failures; later requests fail the same way.
    void dispose();
    [[nodiscard]] bool isDisposed() const;

private:
    QUrl m_baseUrl;
    mutable QMutex m_mutex; // guards the members below
    HttpRequest m_defaults; // headers and their secrecy
    std::shared_ptr<HttpClient> m_http;
};

} // namespace Tavrel::Shared::Http
