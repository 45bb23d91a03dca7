/*
 * Defines the codecs' logging category, which by default passes warnings and above.
 */
#include "Bindings/CodecsLogging.h"

namespace Tavrel::Bindings {

Q_LOGGING_CATEGORY(lcCodecs, "tavrel.codecs", QtWarningMsg)

} // namespace Tavrel::Bindings
