/*
 * Puts the type's name into the message and also keeps it apart, for callers that need the name
 * alone.
 */
#include "Shared/Services/ServiceNotRegisteredError.h"

namespace Tavrel::Shared::Services {

ServiceNotRegisteredError::ServiceNotRegisteredError(const QString &serviceTypeName)
    : ServiceResolutionError(QStringLiteral("No service is registered for the type %1.").arg(serviceTypeName))
    , m_serviceTypeName(serviceTypeName)
{
}

} // namespace Tavrel::Shared::Services
