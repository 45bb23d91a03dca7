/*
 * Queues actions on the UI thread: run() leaves the action to itself, while runAsync() resumes its
 * caller when the action has ended and rethrows what it threw. Both pick the receiving object
 * through target().
 */
#include "Ui/Services/DispatcherService.h"

#include "Shared/Extensions/HandOff.h"

#include <QCoreApplication>

#include <qcoro/qcorofuture.h>

#include <QFuture>
#include <QPromise>

#include <exception>
#include <memory>

namespace Tavrel::Ui::Services {

void DispatcherService::init()
{
    m_uiContext = QCoreApplication::instance();
}

QObject *DispatcherService::target() const
{
    // The pointer is null before init() and again once the object it watches is deleted.
    return m_uiContext ? m_uiContext.data() : QCoreApplication::instance();
}

void DispatcherService::run(Action action)
{
    if (!action)
        return;
    Shared::Extensions::HandOff::invoke(target(), std::move(action));
}

QCoro::Task<> DispatcherService::runAsync(Action action)
{
    // The exception travels beside the future: a QFuture would wrap it in QUnhandledException.
    struct State
    {
        QPromise<void> promise;
        std::exception_ptr error;
    };
    // Shared by the coroutine and the queued action, so neither depends on the other's lifetime.
    auto state = std::make_shared<State>();
    QFuture<void> done = state->promise.future();
    state->promise.start();
    Shared::Extensions::HandOff::invoke(
        target(),
        [state, action = std::move(action)] {
            try {
                if (action)
                    action();
            } catch (...) {
                state->error = std::current_exception();
            }
            // Reached after success, a caught exception and an empty action alike; otherwise the
            // caller would wait forever. The error is stored before this, so the resumed coroutine
            // can read it.
            state->promise.finish();
        });
    co_await done;
    if (state->error)
        std::rethrow_exception(state->error);
}

} // namespace Tavrel::Ui::Services
