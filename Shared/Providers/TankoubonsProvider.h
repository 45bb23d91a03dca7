#pragma once

#include "Shared/Models/Main/TankoubonsItem.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace Tavrel::Shared::Providers {

// The server's tankoubons (ordered groups of archives).
class TankoubonsProvider
{
public:
    TankoubonsProvider() = delete;

    // One tankoubon with its members' ids, without their full records. Servers before 0.9.81 wrap it in
    // {result, total, filtered}, 0.9.81 sends it bare; both come back wrapped.
    static QCoro::Task<std::optional<Models::Main::TankoubonsItem>> getTankoubon(QString id, int page);
};

} // namespace Tavrel::Shared::Providers
