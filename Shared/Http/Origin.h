#pragma once

#include <QString>
#include <QUrl>

namespace Tavrel::Shared::Http {

// The origin of an address (scheme, host and port, RFC 6454): what the API key and every other secret header are
// bound to. Scheme and host compare without regard to case; a port that is not written is the scheme's default.
class Origin
{
public:
    explicit Origin(const QUrl &url);

    [[nodiscard]] static bool same(const QUrl &a, const QUrl &b) { return Origin(a) == Origin(b); }

    friend bool operator==(const Origin &, const Origin &) = default;

private:
    QString m_scheme;
    QString m_host;
    int m_port = -1;
};

} // namespace Tavrel::Shared::Http
