/*
 * Builds the error by converting its Qt message for the standard exception base.
 */
#include "Shared/Services/MissingMemberError.h"

namespace Tavrel::Shared::Services {

MissingMemberError::MissingMemberError(const QString &message) : std::runtime_error(message.toStdString()) {}

} // namespace Tavrel::Shared::Services
