/*
 * Stores the message as UTF-8 in std::out_of_range, so std::logic_error handlers catch it too.
 */
#include "Shared/Services/KeyNotFoundError.h"

namespace Tavrel::Shared::Services {

KeyNotFoundError::KeyNotFoundError(const QString &message) : std::out_of_range(message.toStdString()) {}

} // namespace Tavrel::Shared::Services
