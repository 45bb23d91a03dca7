#include "Shared/Services/EventsService.h"

namespace Tavrel::Shared::Services {

EventsService::EventsService(QObject *parent) : QObject(parent) {}

EventsService::~EventsService() = default;

void EventsService::raiseRebuildReaderImagesSetEvent()
{
    Q_EMIT rebuildReaderImagesSetEvent();
}

} // namespace Tavrel::Shared::Services
