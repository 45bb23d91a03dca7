#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace Tavrel::Shared::Extensions {

// Runs a step on every way out of a scope, a throw included. Made for an owner, it leaves the step out once the
// owner has been destroyed: the frame of a coroutine can end long after the object that started it.
//     const auto busy = ScopeGuard::raise(this, m_busy);
//     const ScopeGuard spinner(this, [this] { setLoading(false); });
class [[nodiscard]] ScopeGuard
{
public:
    explicit ScopeGuard(std::function<void()> step) : m_step(std::move(step)), m_owned(false) {}
    ScopeGuard(const QObject *owner, std::function<void()> step)
        : m_owner(owner), m_step(std::move(step)), m_owned(true)
    {
    }
    ~ScopeGuard() { runNow(); }
    ScopeGuard(const ScopeGuard &) = delete;
    ScopeGuard &operator=(const ScopeGuard &) = delete;

    // A flag of the owner held up for the scope.
    static ScopeGuard raise(const QObject *owner, bool &flag)
    {
        flag = true;
        return ScopeGuard(owner, [&flag] { flag = false; });
    }

    // The same through the owner's setter, which announces the change.
    template<typename Owner>
    static ScopeGuard raise(Owner *owner, void (Owner::*set)(bool))
    {
        (owner->*set)(true);
        return ScopeGuard(owner, [owner, set] { (owner->*set)(false); });
    }

    // The step at once rather than on the way out; it runs once at most.
    void runNow()
    {
        std::function<void()> step = std::exchange(m_step, nullptr);
        if (step && (!m_owned || m_owner))
            step();
    }

private:
    QPointer<const QObject> m_owner;
    std::function<void()> m_step;
    bool m_owned;
};

} // namespace Tavrel::Shared::Extensions
