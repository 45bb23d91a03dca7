#pragma once

#include "tests/Support/Async.h"

#include <exception>
#include <optional>
#include <type_traits>

namespace Tavrel::Testing {

namespace Detail {

template<typename T>
QCoro::Task<> keepOutcome(QCoro::Task<T> task, std::optional<T> *value, std::exception_ptr *error)
{
    try {
        *value = co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

inline QCoro::Task<> keepOutcome(QCoro::Task<> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

} // namespace Detail

// runTask() for tasks that may fail: the task's exception is raised again here, on the test's stack, so that
// EXPECT_THROW sees it (a failing task never completes runTask's own driver).
template<typename T>
T awaitResult(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        runTask(Detail::keepOutcome(std::move(task), &error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        runTask(Detail::keepOutcome<T>(std::move(task), &value, &error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
}

} // namespace Tavrel::Testing
