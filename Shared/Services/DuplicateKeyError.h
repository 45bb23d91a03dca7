#pragma once

#include <QString>

#include <stdexcept>

namespace Tavrel::Shared::Services {

// A second registration of a kind that is already registered; the first one stays.
class DuplicateKeyError : public std::invalid_argument
{
public:
    explicit DuplicateKeyError(const QString &message);
};

} // namespace Tavrel::Shared::Services
