#pragma once

#include "Shared/Messages/NotificationSeverity.h"

#include <QMetaType>
#include <QString>

namespace Tavrel::Shared::Messages {

// What the notification bar shows. A duration below 1 keeps it open until the user closes it or another one
// replaces it.
class Notification
{
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString content MEMBER content)
    Q_PROPERTY(qint32 duration MEMBER duration)
    Q_PROPERTY(Tavrel::Shared::Messages::NotificationSeverity severity MEMBER severity)

public:
    QString title;
    QString content;
    qint32 duration = 0; // milliseconds
    NotificationSeverity severity = NotificationSeverity::Informational;

    friend bool operator==(const Notification &a, const Notification &b) = default;
};

} // namespace Tavrel::Shared::Messages

Q_DECLARE_METATYPE(Tavrel::Shared::Messages::Notification)
