#pragma once

namespace Tavrel::Shared::Services {
class TabsService;
}

namespace Tavrel::Ui::Views::Tabs {

// Maps every tab kind that has a view on the desktop to its tab class; called once by the platform's init().
void registerTabs(Shared::Services::TabsService &tabs);

} // namespace Tavrel::Ui::Views::Tabs
