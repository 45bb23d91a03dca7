#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QTimer>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>

namespace Tavrel::Testing {

using namespace std::chrono_literals;

namespace Detail {
[[noreturn]] void taskTimedOut(std::chrono::milliseconds timeout);

// The task's exception is kept and raised again on the test's stack, so that EXPECT_THROW sees it.
template<typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error, bool *done,
                    QEventLoop *loop)
{
    try {
        *result = co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<> drive(QCoro::Task<> task, std::exception_ptr *error, bool *done, QEventLoop *loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
} // namespace Detail

// Runs a coroutine to completion on this thread's event loop and gives its value, or raises its exception. A task
// that does not finish within the time-out ends the test process: a hung await would otherwise hang the suite.
template<typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = 30s)
{
    QEventLoop loop;
    bool done = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeout);
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto driver = Detail::drive(std::move(task), &error, &done, &loop);
        if (!done)
            loop.exec();
        if (!done)
            Detail::taskTimedOut(timeout);
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto driver = Detail::drive<T>(std::move(task), &result, &error, &done, &loop);
        if (!done)
            loop.exec();
        if (!done)
            Detail::taskTimedOut(timeout);
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

template<typename T>
T waitFor(QFuture<T> future, std::chrono::milliseconds timeout = 30s)
{
    return runTask<T>([](QFuture<T> f) -> QCoro::Task<T> { co_return co_await f; }(std::move(future)), timeout);
}

// Spins the event loop until the predicate holds or the time-out passes; returns the predicate's last value.
template<typename Predicate>
bool spinUntil(Predicate &&predicate, std::chrono::milliseconds timeout = 10s)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeout);
    while (!predicate() && deadline.isActive())
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return predicate();
}

} // namespace Tavrel::Testing
