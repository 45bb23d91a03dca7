#pragma once

#include "Shared/Messages/Notification.h"
#include "Shared/Messages/ValueChangedMessage.h"

namespace Tavrel::Shared::Messages {

// Asks the host page to show a notification. Sent from any thread; the receiver moves the display to the UI thread.
class ShowNotification : public ValueChangedMessage<Notification>
{
public:
    using ValueChangedMessage::ValueChangedMessage;

    // Sends one through the default messenger, made of its parts.
    static void send(QString title, QString content, qint32 duration, NotificationSeverity severity);
    // The same, kept for the first page that registers when none has yet: warnings raised while the program starts.
    static void sendOrKeep(QString title, QString content, qint32 duration, NotificationSeverity severity);
};

} // namespace Tavrel::Shared::Messages
