#pragma once

#include <QObject>

#include <functional>

namespace Tavrel::Shared::Models::Main {
class ServerInfo;
}

namespace Tavrel::Shared::Services {

// What the connected server can do, from its report at the last successful connection. One object for the whole
// run: views bind to it, and check() updates it in place. UI thread.
class ControlFlags : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool serverTracksProgress READ serverTracksProgress NOTIFY serverTracksProgressChanged)
    Q_PROPERTY(bool v0940 READ v0940 NOTIFY v0940Changed)
    Q_PROPERTY(bool v0980 READ v0980 NOTIFY v0980Changed)
    Q_PROPERTY(bool v0940Edit READ v0940Edit NOTIFY v0940EditChanged)

public:
    // Whether the current profile may use what needs an API key; asked on every read of v0940Edit.
    using ApiKeyCheck = std::function<bool()>;

    explicit ControlFlags(ApiKeyCheck hasApiKey = {}, QObject *parent = nullptr);

    // The server keeps reading progress itself.
    [[nodiscard]] bool serverTracksProgress() const { return m_serverTracksProgress; }
    // Version 0.9.40 or newer: bookmark-link category, progress in the archive list.
    [[nodiscard]] bool v0940() const { return m_v0940; }
    // Version 0.9.80 or newer: the newer search parameters.
    [[nodiscard]] bool v0980() const { return m_v0980; }
    // v0940 and the current profile has an API key: bookmarks can be kept in step with the server.
    [[nodiscard]] bool v0940Edit() const;

    // Sets the flags from a server's report; a report without a version clears both version flags.
    void check(const Models::Main::ServerInfo &info);
    // Announces v0940Edit when it changed for another reason than check() (another profile, another key).
    void apiKeyMayHaveChanged();

Q_SIGNALS:
    void serverTracksProgressChanged();
    void v0940Changed();
    void v0980Changed();
    void v0940EditChanged();

private:
    ApiKeyCheck m_hasApiKey;
    bool m_serverTracksProgress = false;
    bool m_v0940 = false;
    bool m_v0980 = false;
    bool m_lastV0940Edit = false;
};

} // namespace Tavrel::Shared::Services
