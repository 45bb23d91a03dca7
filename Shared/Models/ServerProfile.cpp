/*
 * Keeps one server profile's values behind a single mutex and derives answers from them, such as
 * the address to display or whether key-only requests are possible. Getters copy a value out under
 * the lock and setters replace it under the lock; the derived methods go through those getters and
 * never hold the lock while they work. The mutex is not recursive, so a method that holds it must
 * not call a getter or emit a signal. The JSON table uses the same getters and setters, so loading
 * and saving follow the same locking.
 */
#include "Shared/Models/ServerProfile.h"

#include "Shared/Json/Json.h"
#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/Service.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace Tavrel::Shared::Models {

// The members keep their initial values from the class, so the cache time stamp starts at 0 here,
// not at the -1 of a newly made profile.
ServerProfile::ServerProfile(QObject *parent)
    : QObject(parent)
{
}

ServerProfile::ServerProfile(const QString &name, const QString &serverAddress, const QString &serverApiKey,
                             bool integration, QObject *parent)
    : QObject(parent)
    , m_version(currentVersion)
    , m_uid(newUid())
    , m_name(name)
    , m_serverAddress(serverAddress)
    , m_serverApiKey(serverApiKey)
    , m_cacheTimestamp(-1)
    , m_integration(integration)
{
}

ServerProfile::~ServerProfile() = default;

QString ServerProfile::newUid()
{
    // Without braces the text has 36 characters, the length isCanonicalUid() demands.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

bool ServerProfile::isCanonicalUid(QStringView uid)
{
    // Checking the length first rejects empty text and gives the fixed hyphen positions below
    // their meaning.
    if (uid.size() != 36)
        return false;
    for (qsizetype i = 0; i < uid.size(); ++i) {
        const QChar c = uid[i];
        // Groups of 8, 4, 4 and 4 digits put the hyphens at 8, 13, 18 and 23, which leaves indexes
        // 24 to 35 for the last 12 digits.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            // Upper-case digits fail too, so a UID has just one accepted spelling and cannot name
            // two different folders.
            return false;
        }
    }
    return true;
}

int ServerProfile::version() const
{
    QMutexLocker lock(&m_mutex);
    return m_version;
}

void ServerProfile::setVersion(int version)
{
    QMutexLocker lock(&m_mutex);
    m_version = version;
}

QString ServerProfile::uid() const
{
    // The return value is copied before the guard unlocks, so a setter on another thread cannot
    // change the string halfway through the copy.
    QMutexLocker lock(&m_mutex);
    return m_uid;
}

void ServerProfile::setUid(const QString &uid)
{
    QMutexLocker lock(&m_mutex);
    m_uid = uid;
}

QString ServerProfile::name() const
{
    QMutexLocker lock(&m_mutex);
    return m_name;
}

void ServerProfile::setName(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_name = name;
}

QString ServerProfile::serverAddress() const
{
    QMutexLocker lock(&m_mutex);
    return m_serverAddress;
}

void ServerProfile::setServerAddress(const QString &address)
{
    QMutexLocker lock(&m_mutex);
    m_serverAddress = address;
}

QString ServerProfile::serverApiKey() const
{
    QMutexLocker lock(&m_mutex);
    return m_serverApiKey;
}

void ServerProfile::setServerApiKey(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_serverApiKey = key;
}

// Copies the list but not the records: the caller may alter its list freely, while a change to a
// record is seen by everyone who holds it.
QList<std::shared_ptr<BookmarkedArchive>> ServerProfile::bookmarks() const
{
    QMutexLocker lock(&m_mutex);
    return m_bookmarks;
}

void ServerProfile::setBookmarks(const QList<std::shared_ptr<BookmarkedArchive>> &bookmarks)
{
    // Works on a copy, so the caller's list keeps its null entries, and filters before locking so
    // that readers wait only for the final move.
    QList<std::shared_ptr<BookmarkedArchive>> kept = bookmarks;
    kept.removeAll(nullptr);
    QMutexLocker lock(&m_mutex);
    m_bookmarks = std::move(kept);
}

bool ServerProfile::acceptedDisclaimer() const
{
    QMutexLocker lock(&m_mutex);
    return m_acceptedDisclaimer;
}

void ServerProfile::setAcceptedDisclaimer(bool accepted)
{
    QMutexLocker lock(&m_mutex);
    m_acceptedDisclaimer = accepted;
}

QList<Main::ArchiveHit> ServerProfile::markedAsNonDuplicated() const
{
    QMutexLocker lock(&m_mutex);
    return m_markedAsNonDuplicated;
}

void ServerProfile::setMarkedAsNonDuplicated(const QList<Main::ArchiveHit> &pairs)
{
    QMutexLocker lock(&m_mutex);
    m_markedAsNonDuplicated = pairs;
}

qint64 ServerProfile::cacheTimestamp() const
{
    QMutexLocker lock(&m_mutex);
    return m_cacheTimestamp;
}

void ServerProfile::setCacheTimestamp(qint64 timestamp)
{
    QMutexLocker lock(&m_mutex);
    m_cacheTimestamp = timestamp;
}

bool ServerProfile::integration() const
{
    QMutexLocker lock(&m_mutex);
    return m_integration;
}

void ServerProfile::setIntegration(bool integration)
{
    QMutexLocker lock(&m_mutex);
    m_integration = integration;
}

bool ServerProfile::synchronizeBookmarks() const
{
    QMutexLocker lock(&m_mutex);
    return m_synchronizeBookmarks;
}

void ServerProfile::setSynchronizeBookmarks(bool synchronize)
{
    {
        // The inner block releases the lock before the signal goes out. A directly connected slot
        // runs inside the emit, and if it read this profile with the lock still held it would
        // deadlock.
        QMutexLocker lock(&m_mutex);
        if (m_synchronizeBookmarks == synchronize)
            return;
        m_synchronizeBookmarks = synchronize;
    }
    Q_EMIT synchronizeBookmarksChanged();
}

// Tries the profile's own key first, which needs no services, and asks the API service only when
// there is none.
bool ServerProfile::hasApiKey() const
{
    if (!serverApiKey().isEmpty())
        return true;
    // A profile can be used before the service provider exists; the answer is then no.
    if (!Services::Service::isBuilt())
        return false;
    const std::shared_ptr<Services::ApiService> api = Services::Service::provider().tryResolve<Services::ApiService>();
    if (!api)
        return false;
    // Holding the shared pointer keeps the report alive while the overload reads it through a raw
    // pointer.
    const std::shared_ptr<const Main::ServerInfo> info = api->serverInfo();
    return hasApiKey(info.get());
}

bool ServerProfile::hasApiKey(const Main::ServerInfo *serverInfo) const
{
    if (!serverApiKey().isEmpty())
        return true;
    // A null report counts as no access, so an unreachable server is never taken for one without a
    // password.
    return serverInfo && !serverInfo->has_password;
}

bool ServerProfile::isLocalHost() const
{
    const QString address = serverAddress();
    return address.contains(QLatin1String("127.0.0.")) || address.contains(QLatin1String("localhost"));
}

QString ServerProfile::serverAddressBrowser() const
{
    QString address = serverAddress();
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

QString ServerProfile::serverAddressDisplay() const
{
    return addressWithoutUserInfo(serverAddress());
}

QString ServerProfile::addressWithoutUserInfo(const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    // Being valid is not enough: "user:pw@host" can parse with "user" as the scheme and no host,
    // and RemoveUserInfo would then find nothing to remove. Such text goes on to the patterns
    // below.
    if (url.isValid() && !url.host().isEmpty())
        return url.toString(QUrl::RemoveUserInfo);
    // Not an address QUrl can take apart: whatever stands between "//" and an "@" before the path goes all
    // the same, and without "//" everything before the last "@" ahead of the first "/" does.
    static const QRegularExpression afterScheme(QStringLiteral("//[^/?#]*@"));
    // Turns "user:pw@host:3000/x" into "host:3000/x". The class stops at "/", "?" and "#", so an
    // "@" later in the path, as in "host/a@b", is left alone.
    static const QRegularExpression bare(QStringLiteral("^[^/?#]*@"));
    QString shown = address;
    if (shown.contains(QLatin1String("//")))
        shown.replace(afterScheme, QStringLiteral("//"));
    else
        shown.replace(bare, QString());
    return shown;
}

// Sends both signals because synchronizeBookmarks has its own and its listeners would miss
// changed(). The second goes out even if that flag is the same as before.
void ServerProfile::notifyChanged()
{
    Q_EMIT changed();
    Q_EMIT synchronizeBookmarksChanged();
}

// Each entry locks separately, so a save that runs beside a setter may mix older and newer values.
// Reading a file that turns synchronization on emits synchronizeBookmarksChanged(). Its key starts
// with an underscore, unlike the property's name.
const Json::Fields<ServerProfile> &ServerProfile::jsonFields()
{
    static const Json::Fields<ServerProfile> fields{
        Json::property("version", &ServerProfile::version, &ServerProfile::setVersion),
        Json::property("uid", &ServerProfile::uid, &ServerProfile::setUid),
        Json::property("name", &ServerProfile::name, &ServerProfile::setName),
        Json::property("serverAddress", &ServerProfile::serverAddress, &ServerProfile::setServerAddress),
        Json::property("serverApiKey", &ServerProfile::serverApiKey, &ServerProfile::setServerApiKey),
        Json::property("bookmarks", &ServerProfile::bookmarks, &ServerProfile::setBookmarks),
        Json::property("acceptedDisclaimer", &ServerProfile::acceptedDisclaimer,
                       &ServerProfile::setAcceptedDisclaimer),
        Json::property("markedAsNonDuplicated", &ServerProfile::markedAsNonDuplicated,
                       &ServerProfile::setMarkedAsNonDuplicated),
        Json::property("cacheTimestamp", &ServerProfile::cacheTimestamp, &ServerProfile::setCacheTimestamp),
        Json::property("integration", &ServerProfile::integration, &ServerProfile::setIntegration),
        Json::property("_synchronizeBookmarks", &ServerProfile::synchronizeBookmarks,
                       &ServerProfile::setSynchronizeBookmarks),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models
