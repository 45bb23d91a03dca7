#pragma once

#include "Shared/Extensions/AsyncAction.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace Tavrel::Shared::Extensions {

// The answer a QML view gives to an awaited event (an AsyncAction raised through a signal): the view model hands
// the token out with the signal and waits until the view calls complete(), typically when its animation ends.
// A view that never answers must not stall the item for good, so the token also completes at its deadline.
//
// UI thread. The waiting side owns the token; QML only borrows it for the length of the signal's handling and
// whatever animation it starts.
class AsyncActionToken : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool completed READ completed NOTIFY finished)

public:
    // Well above any fade the views run.
    static constexpr std::chrono::milliseconds defaultDeadline{2000};

    // A negative deadline waits for complete() alone.
    explicit AsyncActionToken(std::chrono::milliseconds deadline = defaultDeadline, QObject *parent = nullptr);
    ~AsyncActionToken() override;

    // Later calls change nothing.
    Q_INVOKABLE void complete();
    [[nodiscard]] bool completed() const { return m_completed; }

    // Completes once the token is completed (at once when it already is). The token must outlive the wait.
    QCoro::Task<> wait();

    // Makes a token, hands it to `emitter` (which emits the view's signal with it) and waits for it. The token is
    // deleted later, as QML may still hold it while its handler returns.
    static QCoro::Task<> emitAndWait(std::function<void(AsyncActionToken *)> emitter,
                                     std::chrono::milliseconds deadline = defaultDeadline);

    // Raises an event both ways: starts the C++ handlers of `action`, then, when a view listens (`viewEmitter` is
    // given), hands it a token through its signal; completes when the last C++ handler and the view are done.
    template<typename T>
    static QCoro::Task<> raise(const AsyncAction<T> &action, T argument,
                               std::function<void(AsyncActionToken *)> viewEmitter)
    {
        QCoro::Task<> handlers = action.invoke(argument);
        std::optional<QCoro::Task<>> view;
        if (viewEmitter)
            view = emitAndWait(std::move(viewEmitter));
        co_await std::move(handlers);
        if (view)
            co_await std::move(*view);
    }

    // raise() for a view model whose views listen to `signal` (the same argument and a token): the signal goes
    // out only when `viewListens`, which the owner asks with isSignalConnected(), and a view model gone before
    // it is handed out leaves nothing to wait for.
    template<typename Owner, typename T>
    static QCoro::Task<> raise(Owner *owner, const AsyncAction<T> &action, T argument,
                               void (Owner::*signal)(T, AsyncActionToken *), bool viewListens)
    {
        std::function<void(AsyncActionToken *)> emitter;
        if (viewListens) {
            emitter = [self = QPointer<Owner>(owner), signal, argument](AsyncActionToken *token) {
                if (!self) {
                    token->complete();
                    return;
                }
                Q_EMIT(self.data()->*signal)(argument, token);
            };
        }
        return raise(action, std::move(argument), std::move(emitter));
    }

Q_SIGNALS:
    void finished();

private:
    QTimer m_deadline;
    bool m_completed = false;
};

} // namespace Tavrel::Shared::Extensions
