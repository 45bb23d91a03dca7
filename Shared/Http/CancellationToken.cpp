/*
 * Keeps a cancelled flag and a list of callbacks behind one mutex. The first cancel sets the flag
 * and runs the stored callbacks; one subscribed later runs at once and is never stored.
 */
#include "Shared/Http/CancellationToken.h"

#include <QList>
#include <QPair>

#include <mutex>

namespace Tavrel::Shared::Http {

struct CancellationToken::State
{
    std::mutex mutex;
    bool cancelled = false;
    // Starts at 1, leaving 0 to mean that subscribe stored nothing.
    quint64 nextId = 1;
    QList<QPair<quint64, std::function<void()>>> callbacks;
};

CancellationToken::CancellationToken()
    : m_state(std::make_shared<State>())
{
}

void CancellationToken::cancel() const
{
    QList<QPair<quint64, std::function<void()>>> callbacks;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        // Taken under the same lock that sets the flag, so a concurrent subscribe either lands in
        // this batch or sees the flag.
        callbacks.swap(m_state->callbacks);
    }
    // Outside the lock: a callback may well unsubscribe or look at the token.
    for (const auto &entry : std::as_const(callbacks))
        entry.second();
}

bool CancellationToken::isCancelled() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

quint64 CancellationToken::subscribe(std::function<void()> callback) const
{
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->cancelled) {
            const quint64 id = m_state->nextId++;
            m_state->callbacks.append({id, std::move(callback)});
            return id;
        }
    }
    callback();
    return 0;
}

void CancellationToken::unsubscribe(quint64 id) const
{
    std::lock_guard lock(m_state->mutex);
    // Removes nothing for 0 or for an entry cancel has already taken.
    m_state->callbacks.removeIf([id](const auto &entry) { return entry.first == id; });
}

} // namespace Tavrel::Shared::Http
