#pragma once

#include "Shared/Services/IDispatcherService.h"

namespace Tavrel::Shared::Services {

// No thread hop: every action runs at once on the calling thread, and runAsync() is complete when it returns.
class StubDispatcherService : public IDispatcherService
{
public:
    void init() override;
    void run(Action action) override;
    QCoro::Task<> runAsync(Action action) override;
};

} // namespace Tavrel::Shared::Services
