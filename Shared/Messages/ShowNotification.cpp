#include "Shared/Messages/ShowNotification.h"

#include "Shared/Messages/Messenger.h"

namespace Tavrel::Shared::Messages {

void ShowNotification::send(QString title, QString content, qint32 duration, NotificationSeverity severity)
{
    Notification notification;
    notification.title = std::move(title);
    notification.content = std::move(content);
    notification.duration = duration;
    notification.severity = severity;
    Messenger::defaultInstance().send(ShowNotification(notification));
}

} // namespace Tavrel::Shared::Messages
