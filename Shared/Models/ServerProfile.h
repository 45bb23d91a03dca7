#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Models/Main/ArchiveHit.h"

#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace Tavrel::Shared::Models::Main {
class ServerInfo;
} // namespace Tavrel::Shared::Models::Main

namespace Tavrel::Shared::Models {

// One saved connection: the server's address and API key, the user's local bookmarks for it and a few flags. The
// profiles file holds these members in this order. Setters store the value and notify nothing (the settings
// service announces a whole-profile change through notifyChanged()), except synchronizeBookmarks, which notifies
// when it changes. Two profiles are the same profile when their UIDs are.
class ServerProfile : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int version READ version WRITE setVersion NOTIFY changed)
    Q_PROPERTY(QString uid READ uid WRITE setUid NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString serverAddress READ serverAddress WRITE setServerAddress NOTIFY changed)
    Q_PROPERTY(QString serverApiKey READ serverApiKey WRITE setServerApiKey NOTIFY changed)
    Q_PROPERTY(bool acceptedDisclaimer READ acceptedDisclaimer WRITE setAcceptedDisclaimer NOTIFY changed)
    Q_PROPERTY(qint64 cacheTimestamp READ cacheTimestamp WRITE setCacheTimestamp NOTIFY changed)
    Q_PROPERTY(bool integration READ integration WRITE setIntegration NOTIFY changed)
    Q_PROPERTY(bool synchronizeBookmarks READ synchronizeBookmarks WRITE setSynchronizeBookmarks NOTIFY
                   synchronizeBookmarksChanged)
    Q_PROPERTY(bool hasApiKey READ hasApiKey NOTIFY changed)
    Q_PROPERTY(bool isLocalHost READ isLocalHost NOTIFY changed)
    Q_PROPERTY(QString serverAddressBrowser READ serverAddressBrowser NOTIFY changed)

public:
    static constexpr int currentVersion = 2;

    // Every member at its zero value (version 0, no UID): the start of a profile read from the file.
    explicit ServerProfile(QObject *parent = nullptr);
    // A new profile: the current version, a new UID, no bookmarks, never cached.
    ServerProfile(const QString &name, const QString &serverAddress, const QString &serverApiKey, bool integration,
                  QObject *parent = nullptr);
    ~ServerProfile() override;

    [[nodiscard]] int version() const { return m_version; }
    void setVersion(int version) { m_version = version; }
    [[nodiscard]] const QString &uid() const { return m_uid; }
    void setUid(const QString &uid) { m_uid = uid; }
    [[nodiscard]] const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    [[nodiscard]] const QString &serverAddress() const { return m_serverAddress; }
    void setServerAddress(const QString &address) { m_serverAddress = address; }
    // Empty for none. Never put it in a log line.
    [[nodiscard]] const QString &serverApiKey() const { return m_serverApiKey; }
    void setServerApiKey(const QString &key) { m_serverApiKey = key; }
    [[nodiscard]] const QList<std::shared_ptr<BookmarkedArchive>> &bookmarks() const { return m_bookmarks; }
    // Empty entries (a null in the file) are left out.
    void setBookmarks(const QList<std::shared_ptr<BookmarkedArchive>> &bookmarks);
    [[nodiscard]] bool acceptedDisclaimer() const { return m_acceptedDisclaimer; }
    void setAcceptedDisclaimer(bool accepted) { m_acceptedDisclaimer = accepted; }
    // The archive pairs the user marked as not duplicated.
    [[nodiscard]] const QList<Main::ArchiveHit> &markedAsNonDuplicated() const { return m_markedAsNonDuplicated; }
    void setMarkedAsNonDuplicated(const QList<Main::ArchiveHit> &pairs) { m_markedAsNonDuplicated = pairs; }
    // Unix seconds of the last fill of the metadata cache; -1 never.
    [[nodiscard]] qint64 cacheTimestamp() const { return m_cacheTimestamp; }
    void setCacheTimestamp(qint64 timestamp) { m_cacheTimestamp = timestamp; }
    // The server is run by the companion component.
    [[nodiscard]] bool integration() const { return m_integration; }
    void setIntegration(bool integration) { m_integration = integration; }
    [[nodiscard]] bool synchronizeBookmarks() const { return m_synchronizeBookmarks; }
    void setSynchronizeBookmarks(bool synchronize);

    // Whether requests of this profile may use what needs an API key: it has a key, or the connected server
    // (ApiService's server information) has no password. False before any server has been reached.
    [[nodiscard]] bool hasApiKey() const;
    // The same against a given report of the server (none: not connected).
    [[nodiscard]] bool hasApiKey(const Main::ServerInfo *serverInfo) const;
    // The address names this machine; the test is on the text as written, with its case.
    [[nodiscard]] bool isLocalHost() const;
    // The address without its trailing slashes: the base of the server's own web pages.
    [[nodiscard]] QString serverAddressBrowser() const;
    [[nodiscard]] QString toString() const { return m_name; }

    // Announces a change of every member.
    void notifyChanged();

    static const Json::Fields<ServerProfile> &jsonFields();

Q_SIGNALS:
    void changed();
    void synchronizeBookmarksChanged();

private:
    int m_version = 0;
    QString m_uid;
    QString m_name;
    QString m_serverAddress;
    QString m_serverApiKey;
    QList<std::shared_ptr<BookmarkedArchive>> m_bookmarks;
    bool m_acceptedDisclaimer = false;
    QList<Main::ArchiveHit> m_markedAsNonDuplicated;
    qint64 m_cacheTimestamp = 0;
    bool m_integration = false;
    bool m_synchronizeBookmarks = false;
};

[[nodiscard]] inline bool operator==(const ServerProfile &a, const ServerProfile &b)
{
    return a.uid() == b.uid();
}

[[nodiscard]] inline size_t qHash(const ServerProfile &profile, size_t seed = 0) noexcept
{
    return qHash(profile.uid(), seed);
}

} // namespace Tavrel::Shared::Models
