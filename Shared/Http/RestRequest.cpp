/*
 * Collects what one request needs; each setter returns the object so that calls can be chained.
 * Nothing is checked or encoded here: RestClient does that when it builds the address and the
 * exchange.
 */
#include "Shared/Http/RestRequest.h"

namespace Tavrel::Shared::Http {

// Upper case matters because parametersInQuery() compares exactly: "get" has to count as "GET".
RestRequest::RestRequest(QString resource, QByteArray method)
    : m_resource(std::move(resource))
    , m_method(method.toUpper())
{
}

// If a name is added twice, the first value fills every placeholder of that name.
RestRequest &RestRequest::addUrlSegment(const QString &name, const QString &value)
{
    m_segments.append({name, value});
    return *this;
}

RestRequest &RestRequest::addQueryParameter(const QString &name, const std::optional<QString> &value)
{
    m_query.append({name, value});
    return *this;
}

RestRequest &RestRequest::addParameter(const QString &name, const std::optional<QString> &value)
{
    m_parameters.append({name, value});
    return *this;
}

// Repeated names are kept here, but RestClient sets them one by one, so the last value is the one
// sent.
RestRequest &RestRequest::addHeader(const QByteArray &name, const QByteArray &value)
{
    m_headers.append({name, value});
    return *this;
}

// An empty body counts as none: RestClient then ignores the content type given here.
RestRequest &RestRequest::setBody(const QByteArray &body, const QByteArray &contentType)
{
    m_body = body;
    m_contentType = contentType;
    return *this;
}

RestRequest &RestRequest::setTimeout(std::chrono::milliseconds timeout)
{
    m_timeout = timeout;
    return *this;
}

RestRequest &RestRequest::setStallTimeout(std::chrono::milliseconds timeout)
{
    m_stallTimeout = timeout;
    return *this;
}

RestRequest &RestRequest::setDownloadPath(const QString &path)
{
    m_downloadPath = path;
    return *this;
}

// With a negative limit and no download path, RestClient applies its own in-memory limit.
RestRequest &RestRequest::setMaxBodySize(qint64 bytes)
{
    m_maxBodySize = bytes;
    return *this;
}

RestRequest &RestRequest::setCancellation(const CancellationToken &token)
{
    m_cancellation = token;
    return *this;
}

RestRequest &RestRequest::setSameOriginOnly(bool only)
{
    m_sameOriginOnly = only;
    return *this;
}

bool RestRequest::parametersInQuery() const
{
    return m_method == "GET" || m_method == "HEAD" || m_method == "DELETE" || m_method == "OPTIONS";
}

} // namespace Tavrel::Shared::Http
