/*
 * Holds the REST client and the server's last report for the rest of the program. Both are swapped
 * under one mutex as shared pointers, so a reader keeps what it took even when a new one replaces
 * it. Signals, disposal and flag updates happen after the mutex is released, because they may lead
 * back into the getters. Changes of profile or report make ControlFlags look again at whether the
 * profile has a key.
 */
#include "Shared/Services/ApiService.h"

#include "Shared/ApiLogging.h"
#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/SettingsService.h"

#include <QMutexLocker>
#include <QUrl>

#include <utility>

namespace Tavrel::Shared::Services {

namespace {

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool isUriCharacter(QChar c)
{
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
        return true;
    // Unreserved marks, general and sub-delimiters of RFC 3986.
    static constexpr char allowed[] = "-._~:/?#[]@!$&'()*+,;=";
    // The array includes the literal's closing zero; without the test for it, a NUL character
    // would count as allowed.
    for (const char mark : allowed) {
        if (mark != '\0' && c == QLatin1Char(mark))
            return true;
    }
    return false;
}

} // namespace

// m_settings is declared before m_controlFlags and so is set before the flags receive a callback
// that reads it. The direct call to followCurrentProfile() covers the profile already chosen, for
// which no signal will come.
ApiService::ApiService(std::shared_ptr<SettingsService> settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_controlFlags(new ControlFlags([this] { return currentProfileHasApiKey(); }, this))
{
    if (m_settings) {
        connect(m_settings.get(), &SettingsService::profileChanged, this, &ApiService::followCurrentProfile);
        followCurrentProfile();
    }
}

// The client is taken out under the lock but disposed of outside it, so ending its requests cannot
// block on the mutex.
ApiService::~ApiService()
{
    std::shared_ptr<Http::RestClient> client;
    {
        QMutexLocker lock(&m_mutex);
        client = std::move(m_client);
    }
    if (client)
        client->dispose();
}

std::shared_ptr<const Models::Main::ServerInfo> ApiService::serverInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_serverInfo;
}

void ApiService::setServerInfo(std::optional<Models::Main::ServerInfo> info)
{
    // Built before locking to keep the lock short. The report is const and replaced whole, never
    // changed in place, so readers need no lock while using it.
    std::shared_ptr<const Models::Main::ServerInfo> stored;
    if (info)
        stored = std::make_shared<const Models::Main::ServerInfo>(std::move(*info));
    {
        QMutexLocker lock(&m_mutex);
        m_serverInfo = std::move(stored);
    }
    // Must follow the unlocking: the mutex is not recursive, and a directly connected slot that
    // calls serverInfo() would deadlock.
    Q_EMIT serverInfoChanged();
    // A profile without a key may use everything on a server without a password.
    m_controlFlags->apiKeyMayHaveChanged();
}

std::shared_ptr<Http::RestClient> ApiService::client() const
{
    QMutexLocker lock(&m_mutex);
    return m_client;
}

Http::HttpClientOptions ApiService::clientOptions()
{
    Http::HttpClientOptions options;
    options.maxConnectionsPerHost = 20;
    options.idleConnectionTimeout = std::chrono::seconds(30);
    options.requestTimeout = std::chrono::seconds(100);
    return options;
}

bool ApiService::isWellFormedServerAddress(const QString &address)
{
    if (address.isEmpty())
        return false;
    // Walks UTF-16 units and checks the characters itself; QUrl afterwards judges only the
    // structure.
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address.at(i);
        if (c.unicode() < 0x80) {
            if (isUriCharacter(c))
                continue;
            // "%2F" passes and is skipped as a whole, two steps here and one by the loop. "%2" at
            // the end of the address fails the length test.
            if (c == QLatin1Char('%') && i + 2 < address.size() && isHexDigit(address.at(i + 1))
                && isHexDigit(address.at(i + 2))) {
                i += 2;
                continue;
            }
            return false; // a blank, a back-slash, a quote, a control character, a lone "%"...
        }
        // A character beyond U+FFFF takes two units, which are valid only as a pair; a lone half
        // is refused below.
        if (c.isHighSurrogate() && i + 1 < address.size() && address.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        // Refuses what is invisible or blank beyond ASCII, such as the no-break space U+00A0 or
        // the zero width space U+200B.
        if (c.isSurrogate() || c.isSpace() || c.category() == QChar::Other_Control
            || c.category() == QChar::Other_Format)
            return false;
    }

    const QUrl url(address, QUrl::StrictMode);
    // "example.org" is refused as relative, and "localhost:3000" because "localhost" is read as
    // the scheme, which leaves no host.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool ApiService::refreshSettings(const Models::ServerProfile &profile, const QString &language)
{
    if (!isWellFormedServerAddress(profile.serverAddress())) {
        qCInfo(lcApi) << "the server address of the profile is not a well-formed address; the client stays as it was";
        return false;
    }

    auto client = std::make_shared<Http::RestClient>(QUrl(profile.serverAddress(), QUrl::StrictMode), clientOptions());
    client->addDefaultHeader(QByteArrayLiteral("User-Agent"), userAgent());
    // Headers go on before the client is published: no request may leave without them.
    if (!profile.serverApiKey().isEmpty()) {
        client->addDefaultHeader(QByteArrayLiteral("Authorization"),
                                 QByteArrayLiteral("Bearer ") + profile.serverApiKey().toUtf8().toBase64(), true);
        // A line break would end the header and start another, so both characters are removed:
        // "fr\r\n" becomes "fr".
        QByteArray acceptLanguage = language.toUtf8();
        acceptLanguage.replace('\r', QByteArray()).replace('\n', QByteArray());
        // curl takes a header without a value as "leave this header out".
        if (!acceptLanguage.trimmed().isEmpty())
            client->addDefaultHeader(QByteArrayLiteral("Accept-Language"), acceptLanguage);
    }

    std::shared_ptr<Http::RestClient> previous;
    {
        QMutexLocker lock(&m_mutex);
        // From here on client() gives the new client. The old one is disposed of only after the
        // swap, so nobody can newly fetch a client that is already closed.
        previous = std::exchange(m_client, std::move(client));
    }
    if (previous)
        previous->dispose();
    Q_EMIT clientChanged();
    return true;
}

bool ApiService::currentProfileHasApiKey() const
{
    if (!m_settings)
        return false;
    const std::shared_ptr<Models::ServerProfile> profile = m_settings->profile();
    if (!profile)
        return false;
    // The local pointer keeps the report alive while hasApiKey() uses the raw one, which is null
    // when there is no report.
    const std::shared_ptr<const Models::Main::ServerInfo> info = serverInfo();
    return profile->hasApiKey(info.get());
}

// Called only when m_settings is set. The old connection goes first, or changes to a profile no
// longer in use would still reach the flags.
void ApiService::followCurrentProfile()
{
    disconnect(m_profileConnection);
    if (const std::shared_ptr<Models::ServerProfile> profile = m_settings->profile()) {
        m_profileConnection = connect(profile.get(), &Models::ServerProfile::changed, m_controlFlags,
                                      &ControlFlags::apiKeyMayHaveChanged);
    }
    // Needed even without a profile: the switch itself can change whether there is a key.
    m_controlFlags->apiKeyMayHaveChanged();
}

} // namespace Tavrel::Shared::Services
