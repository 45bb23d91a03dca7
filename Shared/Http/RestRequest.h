#pragma once

#include "Shared/Http/CancellationToken.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <optional>

namespace Tavrel::Shared::Http {

// A parameter whose value is none is sent as its bare name; an empty value as the name followed by "=".
struct RestParameter
{
    QString name;
    std::optional<QString> value;
};

// One request of RestClient: a resource path relative to the client's base address, its parameters in the order
// they were added, and what else the exchange needs.
class RestRequest
{
public:
    RestRequest() = default;
    explicit RestRequest(QString resource, QByteArray method = QByteArrayLiteral("GET"));

    // "{name}" in the resource is replaced by the percent-encoded value.
    RestRequest &addUrlSegment(const QString &name, const QString &value);
    RestRequest &addQueryParameter(const QString &name, const std::optional<QString> &value = std::nullopt);
    // Sent in the query of a GET, HEAD, DELETE or OPTIONS request, as a form body with the other methods.
    RestRequest &addParameter(const QString &name, const std::optional<QString> &value = std::nullopt);
    RestRequest &addHeader(const QByteArray &name, const QByteArray &value);
    RestRequest &setBody(const QByteArray &body, const QByteArray &contentType);
    // Zero: no limit on the whole exchange (see HttpRequest), then best with a stall limit.
    RestRequest &setTimeout(std::chrono::milliseconds timeout);
    RestRequest &setStallTimeout(std::chrono::milliseconds timeout);
    RestRequest &setDownloadPath(const QString &path);
    // See HttpRequest::maxBodySize.
    RestRequest &setMaxBodySize(qint64 bytes);
    RestRequest &setCancellation(const CancellationToken &token);
    // Fails the request at a redirect to another origin than the server's, instead of following it there.
    RestRequest &setSameOriginOnly(bool only = true);

    [[nodiscard]] const QString &resource() const { return m_resource; }
    [[nodiscard]] const QByteArray &method() const { return m_method; }
    [[nodiscard]] const QList<QPair<QString, QString>> &urlSegments() const { return m_segments; }
    [[nodiscard]] const QList<RestParameter> &queryParameters() const { return m_query; }
    [[nodiscard]] const QList<RestParameter> &parameters() const { return m_parameters; }
    [[nodiscard]] const QList<QPair<QByteArray, QByteArray>> &headers() const { return m_headers; }
    [[nodiscard]] const QByteArray &body() const { return m_body; }
    [[nodiscard]] const QByteArray &contentType() const { return m_contentType; }
    [[nodiscard]] std::optional<std::chrono::milliseconds> timeout() const { return m_timeout; }
    [[nodiscard]] std::optional<std::chrono::milliseconds> stallTimeout() const { return m_stallTimeout; }
    [[nodiscard]] const QString &downloadPath() const { return m_downloadPath; }
    [[nodiscard]] qint64 maxBodySize() const { return m_maxBodySize; }
    [[nodiscard]] const std::optional<CancellationToken> &cancellation() const { return m_cancellation; }
    [[nodiscard]] bool sameOriginOnly() const { return m_sameOriginOnly; }
    // Whether the get-or-post parameters of this method travel in the query.
    [[nodiscard]] bool parametersInQuery() const;

private:
    QString m_resource;
    QByteArray m_method = QByteArrayLiteral("GET");
    QList<QPair<QString, QString>> m_segments;
    QList<RestParameter> m_query;
    QList<RestParameter> m_parameters;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
    QByteArray m_contentType;
    std::optional<std::chrono::milliseconds> m_timeout;
    std::optional<std::chrono::milliseconds> m_stallTimeout;
    QString m_downloadPath;
    qint64 m_maxBodySize = -1;
    std::optional<CancellationToken> m_cancellation;
    bool m_sameOriginOnly = false;
};

} // namespace Tavrel::Shared::Http
