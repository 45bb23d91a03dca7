#pragma once

#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>
#include <vector>

namespace Tavrel::Shared::Extensions {

// An event whose raiser waits for its handlers: every handler runs, in the order they subscribed, and raising
// completes when the task of the last one does; the others' tasks go on by themselves. Without handlers raising
// completes at once. Used where a view animates a change that the view model must not overtake (a card fading
// out before its picture changes).
//
// One thread (the one that owns the raiser). A handler may subscribe or unsubscribe while the event is raised;
// that raise still runs the handlers it started with.
template<typename T>
class AsyncAction
{
public:
    using Handler = std::function<QCoro::Task<>(T)>;
    // 0 never names a subscription.
    using Subscription = quint64;

    // An empty handler is not added and gets 0.
    Subscription subscribe(Handler handler)
    {
        if (!handler)
            return 0;
        m_handlers.emplace_back(++m_lastSubscription, std::move(handler));
        return m_lastSubscription;
    }

    // False when nothing was subscribed under that number (or it was already removed).
    bool unsubscribe(Subscription subscription)
    {
        for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
            if (it->first == subscription) {
                m_handlers.erase(it);
                return true;
            }
        }
        return false;
    }

    [[nodiscard]] bool empty() const { return m_handlers.empty(); }
    [[nodiscard]] qsizetype size() const { return static_cast<qsizetype>(m_handlers.size()); }

    // Not a coroutine itself: the handlers are copied and started before the caller gets the task, so the event
    // may go away while the last handler runs.
    [[nodiscard]] QCoro::Task<> invoke(T argument) const
    {
        if (m_handlers.empty())
            return completed();
        std::vector<Handler> handlers;
        handlers.reserve(m_handlers.size());
        for (const auto &entry : m_handlers)
            handlers.push_back(entry.second);
        for (std::size_t i = 0; i + 1 < handlers.size(); ++i) {
            // QCoro's tasks start at once; dropping one lets it finish on its own.
            [[maybe_unused]] QCoro::Task<> started = run(std::move(handlers[i]), argument);
        }
        return run(std::move(handlers.back()), std::move(argument));
    }

private:
    static QCoro::Task<> completed() { co_return; }

    // The handler lives in this frame: a lambda coroutine keeps its captures in the lambda, not in its own
    // frame, so the handler must outlast its task.
    static QCoro::Task<> run(Handler handler, T argument)
    {
        QCoro::Task<> task = handler(std::move(argument));
        co_await std::move(task);
    }

    std::vector<std::pair<Subscription, Handler>> m_handlers;
    Subscription m_lastSubscription = 0;
};

} // namespace Tavrel::Shared::Extensions
