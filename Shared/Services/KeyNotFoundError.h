#pragma once

#include <QString>

#include <stdexcept>

namespace Tavrel::Shared::Services {

// A kind, symbol or key that nothing was registered for.
class KeyNotFoundError : public std::out_of_range
{
public:
    explicit KeyNotFoundError(const QString &message);
};

} // namespace Tavrel::Shared::Services
