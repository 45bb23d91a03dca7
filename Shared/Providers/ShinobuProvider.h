#pragma once

#include "Shared/Models/Main/ShinobuRescan.h"
#include "Shared/Models/Main/ShinobuStatus.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tavrel::Shared::Providers {

// The server's background worker. The status is silent (the server page shows an unknown state instead);
// restarting, stopping and rescanning show their failures.
class ShinobuProvider
{
public:
    ShinobuProvider() = delete;

    static QCoro::Task<std::optional<Models::Main::ShinobuStatus>> getShinobuStatus();
    static QCoro::Task<bool> restartWorker();
    static QCoro::Task<bool> stopWorker();
    static QCoro::Task<std::optional<Models::Main::ShinobuRescan>> rescan();
};

} // namespace Tavrel::Shared::Providers
