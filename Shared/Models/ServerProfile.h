#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Models/Main/ArchiveHit.h"

#include <QHashFunctions>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringView>

#include <memory>

namespace Tavrel::Shared::Models::Main {
class ServerInfo;
} // namespace Tavrel::Shared::Models::Main

namespace Tavrel::Shared::Models {

// One saved connection: the server's address and API key, the user's local bookmarks for it and a few flags. The
// profiles file holds these members in this order. Setters store the value and notify nothing (the settings
// service announces a whole-profile change through notifyChanged()), except synchronizeBookmarks, which notifies
// when it changes. Two profiles are the same profile when their UIDs are.
//
// Every member is guarded by the profile's own lock, and getters hand out copies: the archive cache replaces the
// bookmarks, the pairs and the time stamp from its workers while the UI thread reads them. A bookmark record in
// the list is shared by pointer and is changed in place on the UI thread only (the reader, the cards); a worker
// that changes a bookmark puts a changed copy in its place with setBookmarks(). Name, address, key and the flags
// are set on the UI thread.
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
    Q_PROPERTY(QString serverAddressDisplay READ serverAddressDisplay NOTIFY changed)

public:
    static constexpr int currentVersion = 2;

    // Every member at its zero value (version 0, no UID): the start of a profile read from the file.
    explicit ServerProfile(QObject *parent = nullptr);
    // A new profile: the current version, a new UID, no bookmarks, never cached.
    ServerProfile(const QString &name, const QString &serverAddress, const QString &serverApiKey, bool integration,
                  QObject *parent = nullptr);
    ~ServerProfile() override;

    // A new random UID in the canonical form.
    [[nodiscard]] static QString newUid();
    // The canonical form of a UID, the only one that becomes part of a path (a profile's cache folder and
    // session files): 36 characters, lower-case hex digits grouped 8-4-4-4-12 by hyphens.
    [[nodiscard]] static bool isCanonicalUid(QStringView uid);

    [[nodiscard]] int version() const;
    void setVersion(int version);
    [[nodiscard]] QString uid() const;
    void setUid(const QString &uid);
    [[nodiscard]] QString name() const;
    void setName(const QString &name);
    [[nodiscard]] QString serverAddress() const;
    void setServerAddress(const QString &address);
    // Empty for none. Never put it in a log line.
    [[nodiscard]] QString serverApiKey() const;
    void setServerApiKey(const QString &key);
    [[nodiscard]] QList<std::shared_ptr<BookmarkedArchive>> bookmarks() const;
    // Empty entries (a null in the file) are left out.
    void setBookmarks(const QList<std::shared_ptr<BookmarkedArchive>> &bookmarks);
    [[nodiscard]] bool acceptedDisclaimer() const;
    void setAcceptedDisclaimer(bool accepted);
    // The archive pairs the user marked as not duplicated.
    [[nodiscard]] QList<Main::ArchiveHit> markedAsNonDuplicated() const;
    void setMarkedAsNonDuplicated(const QList<Main::ArchiveHit> &pairs);
    // Unix seconds of the last fill of the metadata cache; -1 never.
    [[nodiscard]] qint64 cacheTimestamp() const;
    void setCacheTimestamp(qint64 timestamp);
    // The server is run by the companion component.
    [[nodiscard]] bool integration() const;
    void setIntegration(bool integration);
    [[nodiscard]] bool synchronizeBookmarks() const;
    // Notifies (on the caller's thread) only when the value changes.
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
    // The address as rows and tool tips show it: never with a user name or password in it.
    [[nodiscard]] QString serverAddressDisplay() const;
    [[nodiscard]] static QString addressWithoutUserInfo(const QString &address);
    [[nodiscard]] QString toString() const { return name(); }

    // Announces a change of every member.
    void notifyChanged();

    static const Json::Fields<ServerProfile> &jsonFields();

Q_SIGNALS:
    void changed();
    void synchronizeBookmarksChanged();

private:
    mutable QMutex m_mutex;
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
