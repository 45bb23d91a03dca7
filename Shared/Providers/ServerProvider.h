#pragma once

#include "Shared/Http/CancellationToken.h"
#include "Shared/Models/Main/MinionStatus.h"
#include "Shared/Models/Main/Plugin.h"
#include "Shared/Models/Main/PluginType.h"
#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Models/Main/UsePluginResult.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace Tavrel::Shared::Providers {

// What the server says about itself, its plug-ins and its jobs.
class ServerProvider
{
public:
    ServerProvider() = delete;

    // Silent: the callers say what went wrong. A refused key (401) gives the unauthorized stand-in; every
    // other failure gives none.
    static QCoro::Task<std::optional<Models::Main::ServerInfo>> getServerInfo();

    static QCoro::Task<std::optional<QList<Models::Main::Plugin>>> getPlugins(Models::Main::PluginType type);

    // All three are always sent; a none argument as the bare name.
    static QCoro::Task<std::optional<Models::Main::UsePluginResult>> usePlugin(QString plugin, QString id,
                                                                               std::optional<QString> arg);

    static QCoro::Task<std::optional<Models::Main::MinionStatus>> getMinionStatus(int job);
    // The same, cut short by the cancellation; a cancelled request gives none without a notification.
    static QCoro::Task<std::optional<Models::Main::MinionStatus>> getMinionStatus(int job,
                                                                                  Http::CancellationToken cancellation);

    // The path segment of a plug-in type: its name in lower case ("metadata"), the number for an unknown value.
    [[nodiscard]] static QString pluginTypeSegment(Models::Main::PluginType type);
};

} // namespace Tavrel::Shared::Providers
