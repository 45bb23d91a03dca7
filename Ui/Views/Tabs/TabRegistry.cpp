#include "Ui/Views/Tabs/TabRegistry.h"

#include "Shared/Services/Constructor.h"
#include "Shared/Services/TabsService.h"
#include "Ui/Views/Tabs/ArchiveTab.h"
#include "Ui/Views/Tabs/ArchivesTab.h"
#include "Ui/Views/Tabs/BookmarksTab.h"
#include "Ui/Views/Tabs/SearchResultsTab.h"

namespace Tavrel::Ui::Views::Tabs {

using Shared::Models::ArchiveTabState;
using Shared::Models::Tab;
using Shared::Models::Main::Archive;
using Shared::Services::Constructor;

namespace {

// A kind mapped before the program's own classes (a test's stand-in) keeps what it was given.
template<typename T, typename... Signature>
void mapUnlessMapped(Shared::Services::TabsService &tabs, Tab kind)
{
    if (!tabs.isTabMapped(kind))
        tabs.mapTabToType<T, Signature...>(kind);
}

} // namespace

void registerTabs(Shared::Services::TabsService &tabs)
{
    // Kinds without a class here have no view yet; the host page shows no button for them.
    tabs.mapTabToType<ArchivesTab>(Tab::Archives);
    tabs.mapTabToType<ArchiveTab, Constructor<Archive, QList<Archive>>, Constructor<Archive, ArchiveTabState>>(
        Tab::Archive);
    mapUnlessMapped<BookmarksTab>(tabs, Tab::Bookmarks);
    mapUnlessMapped<SearchResultsTab, Constructor<>, Constructor<QString>, Constructor<Shared::Models::SearchState>,
                    Constructor<Shared::Models::Main::Category>>(tabs, Tab::SearchResults);
}

} // namespace Tavrel::Ui::Views::Tabs
