/*
 * Passes the message on as UTF-8, so what() returns it in that encoding.
 */
#include "Shared/Services/ServiceResolutionError.h"

namespace Tavrel::Shared::Services {

ServiceResolutionError::ServiceResolutionError(const QString &message) : std::runtime_error(message.toStdString()) {}

} // namespace Tavrel::Shared::Services
