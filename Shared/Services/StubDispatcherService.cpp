/*
 * An empty action is skipped, and one that throws inside runAsync() surfaces where the task is
 * awaited.
 */
#include "Shared/Services/StubDispatcherService.h"

namespace Tavrel::Shared::Services {

void StubDispatcherService::init() {}

void StubDispatcherService::run(Action action)
{
    if (action)
        action();
}

QCoro::Task<> StubDispatcherService::runAsync(Action action)
{
    if (action)
        action();
    co_return;
}

} // namespace Tavrel::Shared::Services
