#include "Shared/Http/Origin.h"

namespace Tavrel::Shared::Http {

namespace {

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    // Other schemes have no default, so a missing port stays -1.
    return -1;
}

} // namespace

Origin::Origin(const QUrl &url)
    : m_scheme(url.scheme().toLower())
    , m_host(url.host().toLower())
    , m_port(url.port(defaultPort(m_scheme)))
{
}

} // namespace Tavrel::Shared::Http
