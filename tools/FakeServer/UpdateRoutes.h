#pragma once

#include "tools/FakeServer/FakeHttpServer.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace Tavrel::Tools {

// The program maker's update web service, which is not a LANraragi endpoint and runs on a host of its own:
// "GET /v1/tavrel/compat?version=<program version>" answers the range of LANraragi versions that program version
// supports ({"minSupported", "maxSupported"}), and "GET /v1/tavrel/upgrade/changelog?version=<v>&lang=<xx>" the
// release notes of a program version ({"name", "content"}). Installed on any fake HTTP server; what it answers is
// set per instance and may change while it runs. Faults (no reply, HTML, delays) come from the server's own
// fault injection.
class UpdateRoutes
{
public:
    struct Changelog
    {
        QString name;
        QString content;
    };

    struct Options
    {
        // The members of the range reply; none leaves a member out, any text is sent as it is.
        std::optional<QString> minSupported = QStringLiteral("0.9.10");
        std::optional<QString> maxSupported = QStringLiteral("0.9.81");
        // Release notes by program version text; another version gets 404.
        QHash<QString, Changelog> changelogs;
        // Another status than 200 answers both routes with {"error": ...} and that status.
        int status = 200;
    };

    // Answers the built-in range (0.9.10 to 0.9.81) and no release notes.
    explicit UpdateRoutes(FakeHttpServer &http);
    UpdateRoutes(FakeHttpServer &http, Options options);
    ~UpdateRoutes();
    UpdateRoutes(const UpdateRoutes &) = delete;
    UpdateRoutes &operator=(const UpdateRoutes &) = delete;

    [[nodiscard]] Options options() const;
    void setOptions(const Options &options);

private:
    struct State;
    // Shared with the handlers, which may outlive this object inside the server.
    std::shared_ptr<State> m_state;
};

} // namespace Tavrel::Tools
