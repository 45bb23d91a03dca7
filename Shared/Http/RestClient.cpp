/*
 * Turns a RestRequest into an HttpRequest for one server and hands it to the shared HttpClient.
 * send() calls buildRequest(), which calls buildUrl(); an error text from there ends the request
 * before the client is touched. The base address is not changed after construction and is read
 * without the lock, while the default headers and the client pointer are read and changed under
 * m_mutex. dispose() takes the pointer away, and from then on send() answers with a cancelled
 * failure.
 */
#include "Shared/Http/RestClient.h"

#include "Shared/Http/Origin.h"

#include <QMutexLocker>

namespace Tavrel::Shared::Http {

namespace {

// Serves both the query and the form body. The parameters a="1 2", b without a value and c="" give
// "a=1%202&b&c=". An "&", "=" or "+" inside a name or value is encoded too, so it cannot be taken
// for a separator or a space.
QByteArray encodeParameters(const QList<RestParameter> &parameters)
{
    QByteArray out;
    for (const RestParameter &parameter : parameters) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(parameter.name);
        if (parameter.value)
            out += '=' + QUrl::toPercentEncoding(*parameter.value);
    }
    return out;
}

// Error texts may be shown or logged, so user name and password are left out.
QString forMessage(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

} // namespace

RestClient::RestClient(QUrl baseUrl, HttpClientOptions options)
    : m_baseUrl(std::move(baseUrl))
    , m_http(std::make_shared<HttpClient>(options))
{
}

RestClient::~RestClient()
{
    dispose();
}

void RestClient::addDefaultHeader(const QByteArray &name, const QByteArray &value, bool secret)
{
    QMutexLocker lock(&m_mutex);
    m_defaults.setHeader(name, value, secret);
}

std::optional<QByteArray> RestClient::defaultHeader(const QByteArray &name) const
{
    QMutexLocker lock(&m_mutex);
    return m_defaults.header(name);
}

// Returns a copy, so the caller can walk the list without the lock while another thread adds
// headers.
QList<QPair<QByteArray, QByteArray>> RestClient::defaultHeaders() const
{
    QMutexLocker lock(&m_mutex);
    return m_defaults.headers;
}

QUrl RestClient::buildUrl(const RestRequest &request, QString *error) const
{
    // Failure is an empty QUrl plus the text; a caller that passes no error pointer has only the
    // empty address to go by.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return QUrl();
    };
    if (!m_baseUrl.isValid() || m_baseUrl.isRelative() || m_baseUrl.host().isEmpty())
        return fail(QStringLiteral("The server address \"%1\" is not valid.").arg(forMessage(m_baseUrl)));

    QUrl base = m_baseUrl;
    if (const QString path = base.path(QUrl::FullyEncoded); !path.endsWith(QLatin1Char('/')))
        base.setPath(path + QLatin1Char('/'), QUrl::TolerantMode);

    QString resource = request.resource();
    // Values are fully encoded, so "a/b" becomes "a%2Fb" and stays one path segment. Braces are
    // encoded as well, so a value that looks like a placeholder is not filled in by a later
    // segment.
    for (const auto &[name, value] : request.urlSegments()) {
        const QString placeholder = QLatin1Char('{') + name + QLatin1Char('}');
        resource.replace(placeholder, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    // With its leading "/" the resource would replace the whole base path, and a server under a
    // sub-path would lose its prefix.
    if (resource.startsWith(QLatin1Char('/')))
        resource.remove(0, 1);

    const QUrl relative(resource, QUrl::TolerantMode);
    // An empty QUrl counts as invalid, so an empty resource is let through here and stands for the
    // base address itself.
    if (!resource.isEmpty() && !relative.isValid())
        return fail(QStringLiteral("The path \"%1\" is not a valid address.").arg(resource));
    QUrl url = resource.isEmpty() ? base : base.resolved(relative);

    // A path that names its own host would take the default headers, the API key among them, elsewhere.
    if (!Origin::same(url, base))
        return fail(QStringLiteral("Refused to send a request to %1: it is not on the server %2.")
                        .arg(forMessage(url), forMessage(base)));

    // Order in the query: what the resource already carries, then the query parameters, then the
    // others. Those others also go here when a body is set, since the body then has no room for a
    // form: a POST with a JSON body and the parameter a=1 goes to "?a=1".
    QList<RestParameter> query = request.queryParameters();
    if (request.parametersInQuery() || !request.body().isEmpty())
        query.append(request.parameters());
    if (!query.isEmpty()) {
        const QByteArray own = encodeParameters(query);
        const QString existing = url.query(QUrl::FullyEncoded);
        const QString joined = existing.isEmpty() ? QString::fromLatin1(own)
                                                  : existing + QLatin1Char('&') + QString::fromLatin1(own);
        // Both halves are already percent-encoded, so the text is taken as it is.
        url.setQuery(joined, QUrl::StrictMode);
    }
    // An empty text is the sign of success that send() relies on, so one left from an earlier call
    // must go.
    if (error)
        error->clear();
    return url;
}

// Goes on after an address error and returns a request with an empty url, so check the error text
// before using the result.
HttpRequest RestClient::buildRequest(const RestRequest &request, QString *error) const
{
    HttpRequest http;
    http.url = buildUrl(request, error);
    http.method = request.method().isEmpty() ? QByteArrayLiteral("GET") : request.method();
    {
        QMutexLocker lock(&m_mutex);
        http.headers = m_defaults.headers;
        http.secretHeaders = m_defaults.secretHeaders;
    }
    // Own headers come after the defaults and replace those of the same name. The secret names
    // were copied too, so a value that replaces a secret default is secret as well.
    for (const auto &[name, value] : request.headers())
        http.setHeader(name, value);

    // A set body wins over form parameters, and its content type replaces a Content-Type header
    // added by hand.
    if (!request.body().isEmpty()) {
        http.body = request.body();
        if (!request.contentType().isEmpty())
            http.setHeader(QByteArrayLiteral("Content-Type"), request.contentType());
    } else if (!request.parametersInQuery() && !request.parameters().isEmpty()) {
        http.body = encodeParameters(request.parameters());
        http.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
    }
    // Without a value here, the client's own default timeout applies.
    http.timeout = request.timeout();
    http.stallTimeout = request.stallTimeout();
    http.downloadPath = request.downloadPath();
    http.maxBodySize = request.maxBodySize();
    // A reply kept in memory is bounded even when the request names no limit: a small gzip body can unpack to
    // gigabytes.
    if (http.maxBodySize < 0 && http.downloadPath.isEmpty())
        http.maxBodySize = maxReplyInMemory();
    http.cancellation = request.cancellation();
    http.sameOriginOnly = request.sameOriginOnly();
    return http;
}

QFuture<HttpResponse> RestClient::send(const RestRequest &request)
{
    QString error;
    HttpRequest http = buildRequest(request, &error);
    if (!error.isEmpty())
        return QtFuture::makeReadyFuture(HttpResponse::transportError(http.url, error));

    // This copy keeps the client alive through the call even if dispose() runs meanwhile, and the
    // lock is not held while sending.
    std::shared_ptr<HttpClient> client;
    {
        QMutexLocker lock(&m_mutex);
        client = m_http;
    }
    if (!client)
        return QtFuture::makeReadyFuture(HttpResponse::transportError(http.url, HttpErrors::cancelled()));
    return client->send(std::move(http));
}

// May be called repeatedly: the first call takes the pointer, later ones find null and do nothing.
// The local pointer outlives the locked block, so a client destroyed here is destroyed with the
// mutex free.
void RestClient::dispose()
{
    std::shared_ptr<HttpClient> client;
    {
        QMutexLocker lock(&m_mutex);
        client.swap(m_http);
    }
    // Outside the lock: a send() racing with this keeps its own reference and finishes against a stopping pool.
    if (client)
        client->cancelAll();
}

// Once true it stays true; a false answer may be outdated as soon as the lock is released.
bool RestClient::isDisposed() const
{
    QMutexLocker lock(&m_mutex);
    return !m_http;
}

} // namespace Tavrel::Shared::Http
