#include "Shared/Models/ServerProfile.h"

#include "Shared/Json/Json.h"
#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/Service.h"

#include <QUuid>

namespace Tavrel::Shared::Models {

ServerProfile::ServerProfile(QObject *parent)
    : QObject(parent)
{
}

ServerProfile::ServerProfile(const QString &name, const QString &serverAddress, const QString &serverApiKey,
                             bool integration, QObject *parent)
    : QObject(parent)
    , m_version(currentVersion)
    , m_uid(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_name(name)
    , m_serverAddress(serverAddress)
    , m_serverApiKey(serverApiKey)
    , m_cacheTimestamp(-1)
    , m_integration(integration)
{
}

ServerProfile::~ServerProfile() = default;

void ServerProfile::setBookmarks(const QList<std::shared_ptr<BookmarkedArchive>> &bookmarks)
{
    m_bookmarks = bookmarks;
    m_bookmarks.removeAll(nullptr);
}

void ServerProfile::setSynchronizeBookmarks(bool synchronize)
{
    if (m_synchronizeBookmarks == synchronize)
        return;
    m_synchronizeBookmarks = synchronize;
    Q_EMIT synchronizeBookmarksChanged();
}

bool ServerProfile::hasApiKey() const
{
    if (!m_serverApiKey.isEmpty())
        return true;
    if (!Services::Service::isBuilt())
        return false;
    const std::shared_ptr<Services::ApiService> api = Services::Service::provider().tryResolve<Services::ApiService>();
    if (!api)
        return false;
    const std::shared_ptr<const Main::ServerInfo> info = api->serverInfo();
    return hasApiKey(info.get());
}

bool ServerProfile::hasApiKey(const Main::ServerInfo *serverInfo) const
{
    if (!m_serverApiKey.isEmpty())
        return true;
    return serverInfo && !serverInfo->has_password;
}

bool ServerProfile::isLocalHost() const
{
    return m_serverAddress.contains(QLatin1String("127.0.0.")) || m_serverAddress.contains(QLatin1String("localhost"));
}

QString ServerProfile::serverAddressBrowser() const
{
    QString address = m_serverAddress;
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

void ServerProfile::notifyChanged()
{
    Q_EMIT changed();
    Q_EMIT synchronizeBookmarksChanged();
}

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
