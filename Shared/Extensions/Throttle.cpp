#include "Shared/Extensions/Throttle.h"

#include "Shared/Extensions/HandOff.h"
#include "Shared/Services/CrashReporter.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <coroutine>
#include <utility>
#include <vector>

namespace Tavrel::Shared::Extensions {

struct Throttle::State
{
    Action action;
    // Only touched under the mutex: dispose() takes it too, so the context cannot go away while a request is
    // being posted to it (and Qt drops what was posted to an object that is destroyed).
    QObject *context = nullptr;

    QMutex mutex;
    bool requested = false;
    bool running = false;
    bool disposed = false;
    std::vector<std::coroutine_handle<>> idleWaiters;
};

namespace {

class IdleAwaiter
{
public:
    IdleAwaiter(QMutex &mutex, const bool &running, std::vector<std::coroutine_handle<>> &waiters)
        : m_mutex(mutex), m_running(running), m_waiters(waiters)
    {
    }

    bool await_ready() const noexcept { return false; }
    // Checked and queued under the lock, so the end of a run cannot slip in between.
    bool await_suspend(std::coroutine_handle<> waiter)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_running)
            return false;
        m_waiters.push_back(waiter);
        return true;
    }
    void await_resume() const noexcept {}

private:
    QMutex &m_mutex;
    const bool &m_running;
    std::vector<std::coroutine_handle<>> &m_waiters;
};

} // namespace

Throttle::Throttle() = default;

Throttle::Throttle(Action action, QObject *context)
    : m_state(std::make_shared<State>())
{
    m_state->action = std::move(action);
    m_state->context = context;
}

void Throttle::invoke() const
{
    const std::shared_ptr<State> state = m_state;
    if (!state)
        return;
    {
        QMutexLocker lock(&state->mutex);
        if (state->disposed || !state->action)
            return;
        state->requested = true;
        if (state->running)
            return;
        state->running = true;
        if (state->context && QThread::currentThread() != state->context->thread()) {
            HandOff::invoke(state->context, [state] { drive(state); });
            return;
        }
    }
    // On the run's own thread the run starts at once: the caller's change is taken before invoke() returns.
    drive(state);
}

bool Throttle::isBusy() const
{
    if (!m_state)
        return false;
    QMutexLocker lock(&m_state->mutex);
    return m_state->running;
}

QCoro::Task<> Throttle::waitIdle() const
{
    const std::shared_ptr<State> state = m_state;
    if (!state)
        co_return;
    co_await IdleAwaiter(state->mutex, state->running, state->idleWaiters);
}

void Throttle::dispose() const
{
    if (!m_state)
        return;
    QMutexLocker lock(&m_state->mutex);
    m_state->disposed = true;
    m_state->context = nullptr;
}

QCoro::Task<> Throttle::drive(std::shared_ptr<State> state)
{
    std::vector<std::coroutine_handle<>> waiters;
    for (;;) {
        Action action;
        {
            QMutexLocker lock(&state->mutex);
            if (!state->requested || state->disposed) {
                state->running = false;
                state->requested = false;
                waiters = std::exchange(state->idleWaiters, {});
                break;
            }
            // Cleared before the run, so a request that arrives while it runs asks for the next one.
            state->requested = false;
            action = state->action;
        }
        try {
            co_await action();
        } catch (...) {
            Services::CrashReporter::captureCurrent(QStringLiteral("throttled action"));
        }
    }
    for (const std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

} // namespace Tavrel::Shared::Extensions
