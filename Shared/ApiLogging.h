#pragma once

#include <QLoggingCategory>

namespace Tavrel::Shared {

// The API client and its reply rules: statuses, operations and decoder messages; never a key or a header.
Q_DECLARE_LOGGING_CATEGORY(lcApi)

} // namespace Tavrel::Shared
