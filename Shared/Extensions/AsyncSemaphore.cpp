/*
 * Implements the waiting line behind the semaphore. An awaiting coroutine first tries for a free
 * permit and otherwise queues its handle with its thread; release() either raises the count or
 * wakes the front of the queue. The count and the queue are read and changed only under the mutex,
 * while coroutines are resumed outside it.
 */
#include "Shared/Extensions/AsyncSemaphore.h"

#include <QAbstractEventDispatcher>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QThread>

#include <utility>

namespace Tavrel::Shared::Extensions {

namespace {
Q_LOGGING_CATEGORY(lcAsync, "tavrel.async")
}

// A negative count is treated as 0, so the first acquire waits for a release().
AsyncSemaphore::AsyncSemaphore(int initialCount) : m_count(initialCount < 0 ? 0 : initialCount) {}

AsyncSemaphore::~AsyncSemaphore()
{
    if (!m_waiters.empty())
        qCWarning(lcAsync) << "semaphore destroyed with" << m_waiters.size() << "waiting coroutines";
}

QCoro::Task<> AsyncSemaphore::acquire()
{
    co_await Awaiter(this);
}

bool AsyncSemaphore::tryAcquire()
{
    std::lock_guard lock(m_mutex);
    // A free permit with people in line belongs to them (release() hands it over), so this cannot happen;
    // checking keeps the order even if it ever did.
    if (m_count > 0 && m_waiters.empty()) {
        --m_count;
        return true;
    }
    return false;
}

bool AsyncSemaphore::Awaiter::await_suspend(std::coroutine_handle<> handle)
{
    std::lock_guard lock(m_semaphore->m_mutex);
    // A release may have come between await_ready and here.
    if (m_semaphore->m_count > 0 && m_semaphore->m_waiters.empty()) {
        --m_semaphore->m_count;
        // Returning false resumes the coroutine at once, with the permit just taken.
        return false;
    }
    m_semaphore->m_waiters.push_back(Waiter{handle, QThread::currentThread()});
    return true;
}

void AsyncSemaphore::release()
{
    Waiter next;
    {
        std::lock_guard lock(m_mutex);
        if (m_waiters.empty()) {
            ++m_count;
            return;
        }
        // The count stays untouched here: with one permit and one waiter it remains 0, and the
        // permit passes directly to that waiter.
        next = m_waiters.front();
        m_waiters.pop_front();
    }
    // Called after the lock is dropped, because a waiter resumed directly may call release() or
    // acquire() and would lock the same non-recursive mutex again.
    resume(next);
}

void AsyncSemaphore::resume(const Waiter &waiter)
{
    QAbstractEventDispatcher *dispatcher = waiter.thread ? QAbstractEventDispatcher::instance(waiter.thread) : nullptr;
    if (dispatcher) {
        // The handle is copied because the queued call runs after release() has returned and its
        // local waiter is gone.
        const std::coroutine_handle<> handle = waiter.handle;
        QMetaObject::invokeMethod(dispatcher, [handle] { handle.resume(); }, Qt::QueuedConnection);
        return;
    }
    waiter.handle.resume();
}

QCoro::Task<AsyncSemaphore::Permit> AsyncSemaphore::lock()
{
    co_await Awaiter(this);
    co_return Permit(this);
}

int AsyncSemaphore::availableCount() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

int AsyncSemaphore::waiterCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_waiters.size());
}

AsyncSemaphore::Permit &AsyncSemaphore::Permit::operator=(Permit &&other) noexcept
{
    if (this != &other) {
        // The permit already held is given back before the new one is taken over; without the
        // self-check, a self-move would release it.
        reset();
        m_semaphore = std::exchange(other.m_semaphore, nullptr);
    }
    return *this;
}

void AsyncSemaphore::Permit::reset()
{
    // The pointer is cleared before the release, so a second reset() or the destructor cannot give
    // the permit back twice.
    if (auto *semaphore = std::exchange(m_semaphore, nullptr))
        semaphore->release();
}

} // namespace Tavrel::Shared::Extensions
