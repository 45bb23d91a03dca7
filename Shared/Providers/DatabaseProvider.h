#pragma once

#include "Shared/Models/DownloadPayload.h"
#include "Shared/Models/Main/TagStats.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace Tavrel::Shared::Providers {

// The server's database as a whole: tag statistics, the JSON backup and the "new" marks of every archive.
class DatabaseProvider
{
public:
    DatabaseProvider() = delete;

    static QCoro::Task<std::optional<QList<Models::Main::TagStats>>> getTagStats();

    // The backup as the server sends it, suggested as "database_backup.json" whatever its headers say. Failures
    // are shown here and give none.
    static QCoro::Task<std::optional<Models::DownloadPayload>> backupJSON();

    static QCoro::Task<bool> clearAllNew();

    [[nodiscard]] static QString backupName() { return QStringLiteral("database_backup"); }
    [[nodiscard]] static QString backupType() { return QStringLiteral(".json"); }
};

} // namespace Tavrel::Shared::Providers
