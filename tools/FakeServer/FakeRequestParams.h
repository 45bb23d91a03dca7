#pragma once

#include "tools/FakeServer/FakeHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace Tavrel::Tools {

// The parameters of a request as the server's web framework sees them: the query first, then a form body
// (urlencoded or multipart). A name given more than once yields its last value, as the framework does.
// "+" in a query or urlencoded body is a blank; a name without "=" is present with an empty value.
class FakeRequestParams
{
public:
    struct Part
    {
        QString name;
        QString fileName; // empty for a plain field
        QByteArray contentType;
        QByteArray data;
    };

    FakeRequestParams() = default;
    explicit FakeRequestParams(const FakeRequest &request);

    [[nodiscard]] bool has(const QString &name) const;
    [[nodiscard]] std::optional<QString> value(const QString &name) const;
    [[nodiscard]] QString text(const QString &name, const QString &fallback = {}) const;
    // "1", "true", "on" (any case) are true; other present values are false; absent gives the fallback.
    [[nodiscard]] bool flag(const QString &name, bool fallback = false) const;
    [[nodiscard]] const QList<QPair<QString, QString>> &items() const { return m_items; }
    // Parts of a multipart body, files included.
    [[nodiscard]] const QList<Part> &parts() const { return m_parts; }

    [[nodiscard]] static QList<QPair<QString, QString>> parseUrlEncoded(const QByteArray &text);
    // None when the body does not follow the multipart framing.
    [[nodiscard]] static std::optional<QList<Part>> parseMultipart(const QByteArray &body, const QByteArray &boundary);

private:
    QList<QPair<QString, QString>> m_items;
    QList<Part> m_parts;
};

} // namespace Tavrel::Tools
