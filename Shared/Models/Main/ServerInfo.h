#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Version.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tavrel::Shared::Models::Main {

// What the server says about itself in "api/info". Only ever read: the name and message of the day go through a
// converter that cannot write, so the record has no JSON form to write.
class ServerInfo
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString motd MEMBER motd)
    Q_PROPERTY(QString version READ versionText WRITE setVersionText)
    Q_PROPERTY(QString version_name MEMBER version_name)
    Q_PROPERTY(QString version_desc MEMBER version_desc)
    Q_PROPERTY(bool server_resizes_images MEMBER server_resizes_images)
    Q_PROPERTY(bool has_password MEMBER has_password)
    Q_PROPERTY(bool nofun_mode MEMBER nofun_mode)
    Q_PROPERTY(bool debug_mode MEMBER debug_mode)

public:
    // HTML character references decoded.
    QString name;
    QString motd;
    // Empty until a reply provides one; "0.9.81-beta" reads as 0.9.81.
    std::optional<Version> version;
    QString version_name;
    bool has_password = false;
    bool debug_mode = false;
    bool nofun_mode = false;
    // The page size of every search, taken as given.
    int archives_per_page = 0;
    bool server_resizes_images = false;
    // The server's own time stamp; we do not interpret it.
    qint64 cache_last_cleared = 0;
    // Older servers leave it out (null then).
    QString version_desc;
    int total_pages_read = 0;
    bool server_tracks_progress = false;
    // Namespaces kept out of tag suggestions, compared with their case. A reply that names its own replaces
    // these two as a whole; null or an empty array hides none.
    QStringList excluded_namespaces{QStringLiteral("source"), QStringLiteral("date_added")};

    // True only on the stand-in for a refused API key (status 401); never read from or written to JSON, so a
    // reply cannot set it.
    bool _unauthorized = false;

    // `version` as the views show it: "0.9.81", empty while there is none.
    [[nodiscard]] QString versionText() const;
    // Read as the server's own text is ("0.9.81-beta" is 0.9.81); text that holds no version leaves none rather
    // than a made-up 0.0.
    void setVersionText(const QString &text);

    // The stand-in for a refused API key: defaults everywhere, `_unauthorized` set.
    [[nodiscard]] static ServerInfo unauthorized();

    static const Json::Fields<ServerInfo> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
