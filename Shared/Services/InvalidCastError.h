#pragma once

#include <QString>

#include <stdexcept>

namespace Tavrel::Shared::Services {

// An object is not of the type it was asked for.
class InvalidCastError : public std::runtime_error
{
public:
    explicit InvalidCastError(const QString &message);
};

} // namespace Tavrel::Shared::Services
