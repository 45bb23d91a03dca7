/*
 * Marks a failure by throwing a class derived from both an error type and ToldFailure, so handlers
 * for that type still match, while isTold() finds the mark by rethrowing.
 */
#include "Shared/Services/ToldFailure.h"

#include "Shared/Services/FileAccessError.h"

#include <stdexcept>

namespace Tavrel::Shared::Services {

namespace {

template<typename Error>
class Marked : public Error, public ToldFailure
{
public:
    explicit Marked(const Error &error) : Error(error) {}
};

} // namespace

// Handler order matters: a marked error also matches the later handlers and would be wrapped
// again. Other standard errors keep only their what() text.
void ToldFailure::raise(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ToldFailure &) {
        throw;
    } catch (const FileAccessError &failure) {
        throw Marked<FileAccessError>(failure);
    } catch (const std::exception &failure) {
        throw Marked<std::runtime_error>(std::runtime_error(failure.what()));
    }
}

bool ToldFailure::isTold(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ToldFailure &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Tavrel::Shared::Services
