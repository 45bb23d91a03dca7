#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace Tavrel::Ui::Services {

// The address of a project at the error-tracking service: scheme://publickey@host[:port][/path]/projectid. An
// old-style secret ("publickey:secret@") is accepted and dropped: nothing we send carries it.
class CrashReportDsn
{
public:
    // None unless the text is a well-formed absolute http or https address with a public key, a host and a
    // project id.
    [[nodiscard]] static std::optional<CrashReportDsn> parse(const QString &text);

    [[nodiscard]] const QString &publicKey() const { return m_publicKey; }
    [[nodiscard]] const QString &projectId() const { return m_projectId; }
    // Where envelopes go: <scheme>://<host>[:port][/path]/api/<project>/envelope/
    [[nodiscard]] QUrl envelopeUrl() const;
    // The address as envelope headers carry it, without any secret.
    [[nodiscard]] QString toString() const;
    // The value of the "X-Sentry-Auth" header.
    [[nodiscard]] QByteArray authHeader(const QString &clientVersion) const;

private:
    CrashReportDsn() = default;

    QString m_scheme;
    QString m_publicKey;
    QString m_host;
    int m_port = -1;
    QString m_pathPrefix; // "" or "/path" without a trailing "/"
    QString m_projectId;
};

} // namespace Tavrel::Ui::Services
