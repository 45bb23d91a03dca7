#pragma once

#include <exception>

namespace Tavrel::Shared::Services {

// A failure that the user has been told of already, raised on for a caller that wants to know it failed. It is
// caught as the failure it stands for (a FileAccessError stays one); whoever meets it unhandled shows nothing
// more, so one failure is one message.
class ToldFailure
{
public:
    virtual ~ToldFailure() = default;

    // Raises `error` again, marked as told. One of no standard kind goes on unmarked.
    [[noreturn]] static void raise(std::exception_ptr error);
    [[nodiscard]] static bool isTold(const std::exception_ptr &error);

protected:
    ToldFailure() = default;
    ToldFailure(const ToldFailure &) = default;
    ToldFailure &operator=(const ToldFailure &) = default;
};

} // namespace Tavrel::Shared::Services
