#include "Shared/Services/DuplicateKeyError.h"

namespace Tavrel::Shared::Services {

DuplicateKeyError::DuplicateKeyError(const QString &message) : std::invalid_argument(message.toStdString()) {}

} // namespace Tavrel::Shared::Services
