#include "Ui/Views/Tabs/TabRegistry.h"

#include "Shared/Services/TabsService.h"

namespace Tavrel::Ui::Views::Tabs {

void registerTabs(Shared::Services::TabsService &)
{
}

} // namespace Tavrel::Ui::Views::Tabs
