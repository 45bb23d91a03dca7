/*
 * Fills the tabs service's table from tab kind to tab class. Each Constructor entry names one list
 * of arguments that the class can be built from.
 */
#include "Ui/Views/Tabs/TabRegistry.h"

#include "Shared/Services/Constructor.h"
#include "Shared/Services/TabsService.h"
#include "Ui/Views/Tabs/ArchiveTab.h"
#include "Ui/Views/Tabs/ArchivesTab.h"
#include "Ui/Views/Tabs/BookmarksTab.h"
#include "Ui/Views/Tabs/SearchResultsTab.h"
#include "Ui/Views/Tabs/SettingsTab.h"
#include "Ui/Views/Tabs/ToolsTab.h"

namespace Tavrel::Ui::Views::Tabs {

using Shared::Models::ArchiveTabState;
using Shared::Models::Tab;
using Shared::Models::Main::Archive;
using Shared::Services::Constructor;

void registerTabs(Shared::Services::TabsService &tabs)
{
    // Kinds without a class here have no view yet; the host page shows no button for them.
    tabs.mapTabToType<ArchivesTab>(Tab::Archives);
    // An archive tab takes its archive together with either a list of archives or a tab state.
    tabs.mapTabToType<ArchiveTab, Constructor<Archive, QList<Archive>>, Constructor<Archive, ArchiveTabState>>(
        Tab::Archive);
    tabs.mapTabToType<BookmarksTab>(Tab::Bookmarks);
    // These four entries mirror the constructors of SearchResultsTab: empty, query text, search
    // state and category. A change to a constructor there needs the same change here.
    tabs.mapTabToType<SearchResultsTab, Constructor<>, Constructor<QString>, Constructor<Shared::Models::SearchState>,
                      Constructor<Shared::Models::Main::Category>>(Tab::SearchResults);
    tabs.mapTabToType<SettingsTab>(Tab::Settings);
    tabs.mapTabToType<ToolsTab>(Tab::Tools);
}

} // namespace Tavrel::Ui::Views::Tabs
