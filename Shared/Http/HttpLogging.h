#pragma once

#include <QLoggingCategory>

namespace Tavrel::Shared::Http {

// Lines of this category name methods, addresses without user info or query, statuses and times; never a header.
Q_DECLARE_LOGGING_CATEGORY(lcHttp)

} // namespace Tavrel::Shared::Http
