#pragma once

#include <QObject>

namespace Tavrel::Shared::Services {

// Program-wide events that have no owner of their own. So far one: the reader's page pairs must be rebuilt,
// raised by the settings service right after it stores "ReadRTL", "TwoPages" or "ReaderImageSetBuilder".
//
// Subscribing is connecting to the signal (QObject::connect is safe from any thread). The event is raised on
// the thread of whoever calls raiseRebuildReaderImagesSetEvent(); connect with a context object on the UI thread
// and the default connection type so that a handler touching view state runs there, and the connection ends by
// itself when the context goes.
class EventsService : public QObject
{
    Q_OBJECT

public:
    explicit EventsService(QObject *parent = nullptr);
    ~EventsService() override;

    void raiseRebuildReaderImagesSetEvent();

Q_SIGNALS:
    void rebuildReaderImagesSetEvent();
};

} // namespace Tavrel::Shared::Services
