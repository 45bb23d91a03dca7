#pragma once

#include "Shared/Services/ServiceResolutionError.h"

namespace Tavrel::Shared::Services {

// Resolution of a type that has no registration in the container; names the type.
class ServiceNotRegisteredError : public ServiceResolutionError
{
public:
    explicit ServiceNotRegisteredError(const QString &serviceTypeName);

    [[nodiscard]] const QString &serviceTypeName() const { return m_serviceTypeName; }

private:
    QString m_serviceTypeName;
};

} // namespace Tavrel::Shared::Services
