/*
 * Declares the category that logWriteFailure passes to qCWarning when a write fails.
 */
#pragma once

#include <QLoggingCategory>

namespace Tavrel::Shared::Json {
Q_DECLARE_LOGGING_CATEGORY(lcJson)
}
