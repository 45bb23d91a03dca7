/*
 * Holds the single definition of the category, which logging rules select as "tavrel.json".
 */
#include "Shared/Json/JsonLogging.h"

namespace Tavrel::Shared::Json {
Q_LOGGING_CATEGORY(lcJson, "tavrel.json")
}
