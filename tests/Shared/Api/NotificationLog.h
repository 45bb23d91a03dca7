#pragma once

#include "Shared/Messages/Messenger.h"
#include "Shared/Messages/ShowNotification.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

namespace Tavrel::Testing {

// Collects every ShowNotification sent on the default bus while it lives.
class NotificationLog : public QObject
{
public:
    NotificationLog()
    {
        Shared::Messages::Messenger::defaultInstance().registerRecipient<Shared::Messages::ShowNotification>(
            this, [](NotificationLog &self, const Shared::Messages::ShowNotification &message) {
                QMutexLocker lock(&self.m_mutex);
                self.m_received.append(message.value());
            });
    }
    ~NotificationLog() override { Shared::Messages::Messenger::defaultInstance().unregisterAll(this); }

    [[nodiscard]] QList<Shared::Messages::Notification> received() const
    {
        QMutexLocker lock(&m_mutex);
        return m_received;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_received.clear();
    }

private:
    mutable QMutex m_mutex;
    QList<Shared::Messages::Notification> m_received;
};

} // namespace Tavrel::Testing
