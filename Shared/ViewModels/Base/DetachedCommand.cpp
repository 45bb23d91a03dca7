#include "Shared/ViewModels/Base/DetachedCommand.h"

#include "Shared/Services/CrashReporter.h"

#include <utility>

namespace Tavrel::Shared::ViewModels {

QCoro::Task<> DetachedCommand::run(QCoro::Task<> task, QString where)
{
    try {
        co_await std::move(task);
    } catch (...) {
        // Nobody awaits this task: the failure is unhandled, and the desktop shows it to the user.
        Services::CrashReporter::unhandledCurrent(where);
    }
}

} // namespace Tavrel::Shared::ViewModels
