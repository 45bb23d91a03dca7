#include "Ui/Services/CrashReportDsn.h"

#include <QRegularExpression>

namespace Tavrel::Ui::Services {

std::optional<CrashReportDsn> CrashReportDsn::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    if (url.host().isEmpty() || url.userName().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;

    // The project is the last path segment; anything before it is the service's own prefix.
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    const QString project = path.mid(slash + 1);
    static const QRegularExpression projectForm(QStringLiteral("^[A-Za-z0-9_-]+$"));
    static const QRegularExpression keyForm(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!projectForm.match(project).hasMatch() || !keyForm.match(url.userName()).hasMatch())
        return std::nullopt;

    CrashReportDsn dsn;
    dsn.m_scheme = scheme;
    dsn.m_publicKey = url.userName();
    dsn.m_host = url.host(QUrl::FullyEncoded);
    dsn.m_port = url.port();
    dsn.m_pathPrefix = path.left(slash);
    dsn.m_projectId = project;
    return dsn;
}

QUrl CrashReportDsn::envelopeUrl() const
{
    QUrl url;
    url.setScheme(m_scheme);
    url.setHost(m_host);
    url.setPort(m_port);
    url.setPath(m_pathPrefix + QStringLiteral("/api/") + m_projectId + QStringLiteral("/envelope/"));
    return url;
}

QString CrashReportDsn::toString() const
{
    QUrl url;
    url.setScheme(m_scheme);
    url.setUserName(m_publicKey);
    url.setHost(m_host);
    url.setPort(m_port);
    url.setPath(m_pathPrefix + QLatin1Char('/') + m_projectId);
    return url.toString(QUrl::FullyEncoded);
}

QByteArray CrashReportDsn::authHeader(const QString &clientVersion) const
{
    QByteArray value("Sentry sentry_version=7, sentry_key=");
    value += m_publicKey.toLatin1();
    value += ", sentry_client=tavrel/";
    value += clientVersion.toLatin1();
    return value;
}

} // namespace Tavrel::Ui::Services
