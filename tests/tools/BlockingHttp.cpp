/*
 * Sends one HTTP request and waits for its reply in a local event loop, so that a test can call it
 * like a plain function. The result is copied out of the reply and stays valid after it is gone.
 * Waiting needs a Qt application object in the process.
 */
#include "tests/tools/BlockingHttp.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

namespace Tavrel::Testing {

QByteArray HttpResult::header(const QByteArray &name) const
{
    // The first match wins when a header is repeated.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QJsonDocument HttpResult::json() const
{
    return QJsonDocument::fromJson(body);
}

BlockingHttp::BlockingHttp()
{
    m_manager.setProxy(QNetworkProxy::NoProxy);
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_manager.setCookieJar(nullptr);
}

HttpResult BlockingHttp::send(const QByteArray &method, const QUrl &url, const Headers &headers, const QByteArray &body)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = m_manager.sendCustomRequest(request, method, body);

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(30000);
    // A reply that has already finished will not signal again, and the loop would then run until
    // the timer ends it.
    if (!reply->isFinished())
        loop.exec();

    HttpResult result;
    if (!reply->isFinished()) {
        reply->abort();
        result.error = QStringLiteral("timed out");
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    // An absent status attribute converts to 0, so this means no HTTP response came. A complete
    // 404 keeps its status and body, with the error left empty.
    if (result.status == 0)
        result.error = reply->errorString();
    reply->deleteLater();
    return result;
}

// Encoding names and values keeps an & or = inside them from reading as a separator: a = "x y" and
// b = "1&2" give a=x%20y&b=1%262.
QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

} // namespace Tavrel::Testing
