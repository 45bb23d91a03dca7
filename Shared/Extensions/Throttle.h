#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace Tavrel::Shared::Extensions {

// A coalescing throttle around an asynchronous action, such as the save of the profiles file.
//
// invoke() asks for a run. When none is under way, one starts. A request while a run is being prepared or is
// still awaiting its work marks the throttle dirty, and exactly one more run follows the current one. So a burst
// of requests always ends with a run that began after the last of them (the newest state is never dropped),
// and runs never overlap (a later write waits for the earlier one).
//
// With a context object the runs happen on the context's thread: a request from another thread is handed over
// there (that thread needs an event loop). Without one, a run starts on the thread that asked for it.
// invoke() and isBusy() are safe from any thread.
class Throttle
{
public:
    using Action = std::function<QCoro::Task<>()>;

    // A throttle that never runs anything.
    Throttle();
    Throttle(Action action, QObject *context);

    void invoke() const;
    void operator()() const { invoke(); }

    // A run is under way or asked for.
    [[nodiscard]] bool isBusy() const;
    // Completes once no run is under way or asked for. Await it on the context's thread.
    QCoro::Task<> waitIdle() const;

    // No run starts after this (a run under way finishes). Call it on the context's thread before the context
    // goes away.
    void dispose() const;

    // Two copies of one throttle share its state; copies compare equal.
    friend bool operator==(const Throttle &a, const Throttle &b) { return a.m_state == b.m_state; }

private:
    struct State;
    static QCoro::Task<> drive(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace Tavrel::Shared::Extensions
