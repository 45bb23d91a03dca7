#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>

namespace Tavrel::Testing {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct HttpResult
{
    int status = 0; // 0: no reply (see error)
    QByteArray body;
    Headers headers;
    QString error;

    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    // The body as JSON; a failed parse fails the calling test's expectations through an empty document.
    [[nodiscard]] QJsonDocument json() const;
    [[nodiscard]] QJsonObject object() const { return json().object(); }
    [[nodiscard]] QJsonArray array() const { return json().array(); }
};

// A small blocking HTTP client for tests of the fake server: no proxy, no redirects followed, no cookies.
class BlockingHttp
{
public:
    BlockingHttp();

    HttpResult send(const QByteArray &method, const QUrl &url, const Headers &headers = {},
                    const QByteArray &body = {});
    HttpResult get(const QUrl &url, const Headers &headers = {}) { return send("GET", url, headers); }

private:
    QNetworkAccessManager m_manager;
};

// A urlencoded form body and its Content-Type header.
[[nodiscard]] QByteArray formBody(const QList<QPair<QString, QString>> &fields);

} // namespace Tavrel::Testing
