#pragma once

#include <QString>

#include <stdexcept>

namespace Tavrel::Shared::Services {

// A registered class has no constructor that takes the arguments it was asked to be built with.
class MissingMemberError : public std::runtime_error
{
public:
    explicit MissingMemberError(const QString &message);
};

} // namespace Tavrel::Shared::Services
