#include "Ui/Views/Tabs/TabRegistry.h"

#include "Shared/Services/TabsService.h"
#include "Ui/Views/Tabs/ArchivesTab.h"

namespace Tavrel::Ui::Views::Tabs {

using Shared::Models::Tab;

void registerTabs(Shared::Services::TabsService &tabs)
{
    // Kinds without a class here have no view yet; the host page shows no button for them.
    tabs.mapTabToType<ArchivesTab>(Tab::Archives);
}

} // namespace Tavrel::Ui::Views::Tabs
