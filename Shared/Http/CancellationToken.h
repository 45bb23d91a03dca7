#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace Tavrel::Shared::Http {

// A cancellation signal that a caller hands to a request. Copies share one state: cancelling any copy cancels them
// all. Safe to use from any thread.
class CancellationToken
{
public:
    CancellationToken();

    void cancel() const;
    [[nodiscard]] bool isCancelled() const;

    // The callback runs once, on the thread that cancels; at once on this thread when already cancelled. A callback
    // may still run shortly after unsubscribe() returns if a cancel was already under way.
    quint64 subscribe(std::function<void()> callback) const;
    void unsubscribe(quint64 id) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace Tavrel::Shared::Http
