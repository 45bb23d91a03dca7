/*
 * Stores the message as UTF-8 in std::runtime_error, so what() must be decoded as UTF-8.
 */
#include "Shared/Services/InvalidCastError.h"

namespace Tavrel::Shared::Services {

InvalidCastError::InvalidCastError(const QString &message) : std::runtime_error(message.toStdString()) {}

} // namespace Tavrel::Shared::Services
