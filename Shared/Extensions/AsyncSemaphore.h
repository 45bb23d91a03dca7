#pragma once

#include <QPointer>
#include <QThread>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <mutex>
#include <utility>

namespace Tavrel::Shared::Extensions {

// A counting semaphore that coroutines await instead of blocking a thread: the one-dialog-at-a-time lock of the
// platform service is one with a count of 1.
//
// Waiters are served strictly in the order they arrived. release() hands its permit straight to the oldest
// waiter, so a newcomer can never slip in front of it. A waiter resumes on its own thread, through that thread's
// event loop, never inside the release() call that woke it: the releasing code finishes what it was doing before
// the next holder runs. (A waiter on a thread without an event loop is resumed on the releasing thread.)
//
// Thread-safe. Destroying a semaphore that still has waiters leaves them suspended for ever: do not.
class AsyncSemaphore
{
public:
    explicit AsyncSemaphore(int initialCount = 1);
    ~AsyncSemaphore();

    AsyncSemaphore(const AsyncSemaphore &) = delete;
    AsyncSemaphore &operator=(const AsyncSemaphore &) = delete;

    // Takes one permit, waiting in line while none is free.
    QCoro::Task<> acquire();
    // Takes a permit when one is free at once; never waits.
    [[nodiscard]] bool tryAcquire();
    // Gives one permit back: to the oldest waiter when there is one.
    void release();

    // Releases its permit when it goes out of scope, also when the holder leaves by an exception.
    class Permit
    {
    public:
        Permit() = default;
        explicit Permit(AsyncSemaphore *semaphore) : m_semaphore(semaphore) {}
        Permit(Permit &&other) noexcept : m_semaphore(std::exchange(other.m_semaphore, nullptr)) {}
        Permit &operator=(Permit &&other) noexcept;
        Permit(const Permit &) = delete;
        Permit &operator=(const Permit &) = delete;
        ~Permit() { reset(); }

        void reset();
        [[nodiscard]] bool holds() const { return m_semaphore != nullptr; }

    private:
        AsyncSemaphore *m_semaphore = nullptr;
    };

    // acquire() wrapped in a Permit.
    QCoro::Task<Permit> lock();

    [[nodiscard]] int availableCount() const;
    [[nodiscard]] int waiterCount() const;

private:
    struct Waiter
    {
        std::coroutine_handle<> handle;
        QPointer<QThread> thread;
    };

    class Awaiter
    {
    public:
        explicit Awaiter(AsyncSemaphore *semaphore) : m_semaphore(semaphore) {}
        bool await_ready() noexcept { return m_semaphore->tryAcquire(); }
        bool await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept {}

    private:
        AsyncSemaphore *m_semaphore;
    };

    static void resume(const Waiter &waiter);

    mutable std::mutex m_mutex;
    int m_count;
    std::deque<Waiter> m_waiters;
};

} // namespace Tavrel::Shared::Extensions
