#pragma once

#include "Shared/Http/HttpClient.h"
#include "Shared/Http/RestClient.h"
#include "Shared/Services/ControlFlags.h"

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace Tavrel::Shared::Models {
class ServerProfile;
namespace Main {
class ServerInfo;
}
} // namespace Tavrel::Shared::Models

namespace Tavrel::Shared::Services {

class SettingsService;

// The one REST client through which every request to the connected server goes, built for a profile by
// refreshSettings(), the server's report from the last connection, and the feature flags derived from it.
//
// The client and the report are replaced on the UI thread and may be read from any thread: an endpoint takes the
// current client once and keeps that client to the end of its request.
class ApiService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::Services::ControlFlags *controlFlags READ controlFlags CONSTANT)

public:
    explicit ApiService(std::shared_ptr<SettingsService> settings, QObject *parent = nullptr);
    ~ApiService() override;

    // What the server reported at the last connection; none before the first one.
    [[nodiscard]] std::shared_ptr<const Models::Main::ServerInfo> serverInfo() const;
    void setServerInfo(std::optional<Models::Main::ServerInfo> info);

    // Created with the service, never replaced.
    [[nodiscard]] ControlFlags *controlFlags() const { return m_controlFlags; }

    // The client of the current profile; none until the first successful refreshSettings().
    [[nodiscard]] std::shared_ptr<Http::RestClient> client() const;

    // Builds a new client for the profile and disposes of the previous one (its running requests end as transport
    // failures). A profile with an API key gets "Authorization: Bearer <Base64 of the key's UTF-8>" and
    // "Accept-Language: <language>" on every request; one without gets neither. A malformed server address
    // changes nothing and gives false.
    bool refreshSettings(const Models::ServerProfile &profile, const QString &language);

    // An absolute http or https address with a host, every character as RFC 3986 allows it (no blank, no
    // back-slash, "%" only before two hex digits); characters beyond ASCII are allowed as in IRIs.
    [[nodiscard]] static bool isWellFormedServerAddress(const QString &address);
    // The connection settings of every client: 20 connections, 30 s idle, 100 s per request.
    [[nodiscard]] static Http::HttpClientOptions clientOptions();
    [[nodiscard]] static QByteArray userAgent() { return QByteArrayLiteral("Tavrel"); }

Q_SIGNALS:
    void serverInfoChanged();
    void clientChanged();

private:
    [[nodiscard]] bool currentProfileHasApiKey() const;
    void followCurrentProfile();

    std::shared_ptr<SettingsService> m_settings;
    ControlFlags *m_controlFlags;
    mutable QMutex m_mutex; // guards the two members below
    std::shared_ptr<Http::RestClient> m_client;
    std::shared_ptr<const Models::Main::ServerInfo> m_serverInfo;
    QMetaObject::Connection m_profileConnection;
};

} // namespace Tavrel::Shared::Services
