/*
 * Packs the parts of a notification into a message and hands it to the default messenger. Both
 * entry points build it the same way and differ just in the messenger call that takes it.
 */
#include "Shared/Messages/ShowNotification.h"

#include "Shared/Messages/Messenger.h"

namespace Tavrel::Shared::Messages {

namespace {

// Title and content arrive by value, so callers can move their strings through.
ShowNotification make(QString title, QString content, qint32 duration, NotificationSeverity severity)
{
    Notification notification;
    notification.title = std::move(title);
    notification.content = std::move(content);
    notification.duration = duration;
    notification.severity = severity;
    return ShowNotification(notification);
}

} // namespace

void ShowNotification::send(QString title, QString content, qint32 duration, NotificationSeverity severity)
{
    Messenger::defaultInstance().send(make(std::move(title), std::move(content), duration, severity));
}

void ShowNotification::sendOrKeep(QString title, QString content, qint32 duration, NotificationSeverity severity)
{
    Messenger::defaultInstance().sendOrKeep(make(std::move(title), std::move(content), duration, severity));
}

} // namespace Tavrel::Shared::Messages
