/*
 * Defines the storage logging category, which Qt's filter rules address as "tavrel.storage".
 */
#include "Ui/Services/StorageLogging.h"

namespace Tavrel::Ui::Services {
Q_LOGGING_CATEGORY(lcStorage, "tavrel.storage")
}
