/*
 * Asks an update web service for release notes and for the range of server versions the program
 * supports, through one REST client built in the constructor. Without a usable address there is no
 * client: getChangelog() then returns an empty changelog and updateSupportedRange() turns to
 * readVersion(). A usable range goes into m_minVersion and m_maxVersion and, through storeRange(),
 * into the settings, where readVersion() finds it when the service supplies none. Until then the
 * constructor's bounds apply.
 */
#include "Shared/Services/UpdatesService.h"

#include "Shared/ApiExtensions.h"
#include "Shared/Http/RestClient.h"
#include "Shared/Http/RestRequest.h"
#include "Shared/Models/VersionSupportedRange.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/CrashReporter.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/PlatformService.h"

#include <QHostAddress>
#include <QLocale>
#include <QLoggingCategory>
#include <qcoro/qcorofuture.h>

#include <utility>

namespace Tavrel::Shared::Services {

namespace {

Q_LOGGING_CATEGORY(lcUpdates, "tavrel.updates")

// The maker's update web service. None exists yet: with no address the program asks nobody.
constexpr char serviceAddress[] = "";

// storeRange() writes under these keys and readVersion() reads them back; renaming one leaves
// ranges already stored unread.
const QString minVersionKey = QStringLiteral("MinVersion");
const QString maxVersionKey = QStringLiteral("MaxVersion");

// Stored text that does not parse as a version gives `current` back, so a damaged entry changes
// nothing.
Models::Version storedVersion(const ISettingsStorageService &settings, const QString &key, Models::Version current)
{
    const QString text = settings.getObjectLocal<QString>(current.toString(), key);
    return Models::Version::parse(text).value_or(current);
}

// Null means that no service is asked, and both request methods check for it. A given address
// wins; the settings are read only when it is empty.
std::shared_ptr<Http::RestClient> makeClient(const QUrl &given, const ISettingsStorageService *settings)
{
    QUrl address = given;
    if (address.isEmpty() && settings) {
        const QString stored = settings->getObjectLocal<QString>(QString(), QStringLiteral("UpdateServiceAddress"));
        address = QUrl(stored.trimmed(), QUrl::StrictMode);
        if (!address.isEmpty() && !UpdatesService::isTrustedAddress(address)) {
            // The user info is stripped before logging, as it could carry a password.
            qCWarning(lcUpdates).noquote() << "the stored update service address is neither HTTPS nor on this machine:"
                                           << address.toDisplayString(QUrl::RemoveUserInfo);
            return nullptr;
        }
    }
    if (address.isEmpty())
        return nullptr;
    if (!ApiService::isWellFormedServerAddress(address.toString())) {
        qCWarning(lcUpdates).noquote() << "the update service's address is not usable:"
                                       << address.toDisplayString(QUrl::RemoveUserInfo);
        return nullptr;
    }
    auto client = std::make_shared<Http::RestClient>(address);
    client->addDefaultHeader(QByteArrayLiteral("User-Agent"), ApiService::userAgent());
    return client;
}

Models::UpdateChangelog emptyChangelog()
{
    return Models::UpdateChangelog{QStringLiteral(""), QStringLiteral("")};
}

} // namespace

// The client is built from the m_settings member because the parameter has been moved from by
// then; m_settings must therefore stay declared before m_client. The range starts as 0.9.10 to
// 0.9.81.
UpdatesService::UpdatesService(std::shared_ptr<PlatformService> platform,
                               std::shared_ptr<ISettingsStorageService> settings, const QUrl &serviceAddress)
    : m_platform(std::move(platform))
    , m_settings(std::move(settings))
    , m_client(makeClient(serviceAddress, m_settings.get()))
    , m_minVersion(0, 9, 10)
    , m_maxVersion(0, 9, 81)
{
}

UpdatesService::~UpdatesService() = default;

QUrl UpdatesService::defaultServiceAddress()
{
    return QUrl(QString::fromLatin1(serviceAddress), QUrl::StrictMode);
}

bool UpdatesService::isTrustedAddress(const QUrl &address)
{
    // User info is refused for HTTPS too, since this test comes before the scheme is looked at.
    if (!address.isValid() || address.isRelative() || address.host().isEmpty() || !address.userInfo().isEmpty())
        return false;
    if (address.scheme() == QStringLiteral("https"))
        return true;
    // Plain HTTP can be changed on its way; only a service on this machine is spared that.
    const QString host = address.host();
    // A host name other than localhost does not parse as an IP address, so isLoopback() is false
    // for it; names are not resolved here.
    return address.scheme() == QStringLiteral("http")
        && (host == QStringLiteral("localhost") || QHostAddress(host).isLoopback());
}

bool UpdatesService::canAutoUpdate() const
{
    return false;
}

QString UpdatesService::uiLanguageCode()
{
    const QLocale locale;
    // A German locale gives "de"; the C locale gives "C", one letter long, and so ends up as "en".
    const QString code = QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
    // The C locale and languages that only have three-letter codes: the web service keeps its notes in
    // two-letter languages, and English is the one it always has.
    if (code.size() != 2)
        return QStringLiteral("en");
    return code;
}

Models::Version UpdatesService::programVersion() const
{
    return m_platform ? m_platform->version() : Models::Version(0, 0, 0, 0);
}

QCoro::Task<Models::UpdateChangelog> UpdatesService::getChangelog(Models::Version version)
{
    // The local copy keeps the client alive while the coroutine is suspended; after the first
    // co_await nothing here touches the service's own members.
    const std::shared_ptr<Http::RestClient> client = m_client;
    if (!client)
        co_return emptyChangelog();

    Http::RestRequest request(changelogPath());
    request.addQueryParameter(QStringLiteral("version"), version.toString());
    request.addQueryParameter(QStringLiteral("lang"), uiLanguageCode());
    QFuture<Http::HttpResponse> sent = client->send(request);
    Http::HttpResponse reply = co_await sent;
    Models::Main::GenericApiResponse<Models::UpdateChangelog> response =
        co_await ApiExtensions::getResultInternal<Models::UpdateChangelog>(std::move(reply));
    if (!response.ok) {
        qCInfo(lcUpdates) << "no release notes for" << version.toString() << "from the update service";
        co_return emptyChangelog();
    }
    // Relies on getResultInternal() filling `data` whenever `ok` is set.
    co_return std::move(*response.data);
}

// Unlike getChangelog(), this uses members after its awaits, so the service must outlive the task.
QCoro::Task<> UpdatesService::updateSupportedRange()
{
    const std::shared_ptr<Http::RestClient> client = m_client;
    if (!client) {
        readVersion();
        co_return;
    }

    Http::RestRequest request(compatPath());
    request.addQueryParameter(QStringLiteral("version"), programVersion().toString());
    QFuture<Http::HttpResponse> sent = client->send(request);
    Http::HttpResponse reply = co_await sent;
    Models::Main::GenericApiResponse<Models::VersionSupportedRange> response =
        co_await ApiExtensions::getResultInternal<Models::VersionSupportedRange>(std::move(reply));

    // The order of the tests guards each dereference: `ok` before `data`, both bounds before their
    // comparison. Equal bounds pass; a minimum of 0.9.50 with a maximum of 0.9.20 does not.
    const bool usable = response.ok && response.data->minSupported && response.data->maxSupported
        && *response.data->minSupported <= *response.data->maxSupported;
    if (!usable) {
        qCInfo(lcUpdates) << "no usable range from the update service; the stored one applies";
        readVersion();
        co_return;
    }
    // No await separates the two assignments, so other code on this thread cannot see a new
    // minimum beside an old maximum.
    m_minVersion = *response.data->minSupported;
    m_maxVersion = *response.data->maxSupported;
    storeRange();
}

void UpdatesService::storeRange()
{
    if (!m_settings)
        return;
    // The range holds for this run whatever the disk says; only the next run without the web service misses it.
    try {
        m_settings->storeObjectLocal(minVersionKey, m_minVersion.toString());
        m_settings->storeObjectLocal(maxVersionKey, m_maxVersion.toString());
    } catch (...) {
        CrashReporter::captureCurrent(QStringLiteral("storing the supported server range"));
    }
}

// Each bound falls back separately: in a fresh service, a stored maximum that does not parse
// leaves 0.9.81 standing while the stored minimum is still taken.
void UpdatesService::readVersion()
{
    if (!m_settings)
        return;
    m_minVersion = storedVersion(*m_settings, minVersionKey, m_minVersion);
    m_maxVersion = storedVersion(*m_settings, maxVersionKey, m_maxVersion);
}

} // namespace Tavrel::Shared::Services
