#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace Tavrel::Shared::Services {

// The user-interface thread's dispatcher: how worker tasks change what a view shows.
class IDispatcherService
{
public:
    using Action = std::function<void()>;

    virtual ~IDispatcherService() = default;

    // Attaches to the UI thread; called by Service::initServices().
    virtual void init() = 0;
    // Queues the action on the UI thread and returns at once.
    virtual void run(Action action) = 0;
    // Runs the action on the UI thread; the task completes when it has run (and raises what the action raised).
    // Callers that fill a list await it once per item to keep the order.
    virtual QCoro::Task<> runAsync(Action action) = 0;
};

} // namespace Tavrel::Shared::Services
