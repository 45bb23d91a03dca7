#pragma once

#include "Shared/Models/ArchiveTabState.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/Category.h"
#include "Shared/Models/SearchState.h"
#include "Shared/Services/TabsService.h"
#include "tests/Shared/Support/Tabs/ArchiveTab.h"
#include "tests/Shared/Support/Tabs/ArchivesTab.h"
#include "tests/Shared/Support/Tabs/BookmarksTab.h"
#include "tests/Shared/Support/Tabs/SearchResultsTab.h"
#include "tests/Shared/Support/Tabs/SettingsTab.h"
#include "tests/Shared/Support/Tabs/ToolsTab.h"

namespace Tavrel::Testing {

// Registers the stand-ins for the six kinds that the desktop registers, with the constructors it offers:
// Archive (archive, group) and (archive, saved state); SearchResults (), (query), (category) and (saved search).
inline void mapStandInTabs(Shared::Services::TabsService &tabs)
{
    using namespace Shared::Models;
    using Shared::Services::Constructor;
    tabs.mapTabToType<ArchivesTab>(Tab::Archives);
    tabs.mapTabToType<ArchiveTab, Constructor<Main::Archive, QList<Main::Archive>>,
                      Constructor<Main::Archive, ArchiveTabState>>(Tab::Archive);
    tabs.mapTabToType<BookmarksTab>(Tab::Bookmarks);
    tabs.mapTabToType<SearchResultsTab, Constructor<>, Constructor<QString>, Constructor<Main::Category>,
                      Constructor<SearchState>>(Tab::SearchResults);
    tabs.mapTabToType<SettingsTab>(Tab::Settings);
    tabs.mapTabToType<ToolsTab>(Tab::Tools);
}

} // namespace Tavrel::Testing
