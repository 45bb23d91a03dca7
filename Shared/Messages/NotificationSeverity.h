#pragma once

#include <QObject>

namespace Tavrel::Shared::Messages {
Q_NAMESPACE

// How a notification is shown; the numbers are what views compare against.
enum class NotificationSeverity : qint32 {
    Informational = 0,
    Success = 1,
    Warning = 2,
    Error = 3,
};
Q_ENUM_NS(NotificationSeverity)

} // namespace Tavrel::Shared::Messages
