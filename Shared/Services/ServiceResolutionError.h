#pragma once

#include <QString>

#include <stdexcept>

namespace Tavrel::Shared::Services {

// The service container could not build a service (a dependency cycle, a container that was never built).
class ServiceResolutionError : public std::runtime_error
{
public:
    explicit ServiceResolutionError(const QString &message);
};

} // namespace Tavrel::Shared::Services
