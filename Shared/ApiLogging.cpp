/*
 * Defines the category object that the header declares for its users.
 */
#include "Shared/ApiLogging.h"

namespace Tavrel::Shared {

Q_LOGGING_CATEGORY(lcApi, "tavrel.api")

} // namespace Tavrel::Shared
