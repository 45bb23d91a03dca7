#pragma once

#include "tests/Shared/Support/Tabs/StandInTab.h"

namespace Tavrel::Testing {

// Stands in for the desktop's bookmarks tab: one of a kind, id "Bookmarks".
class BookmarksTab : public StandInTab
{
public:
    BookmarksTab() : StandInTab(QStringLiteral("Bookmarks")) {}
};

} // namespace Tavrel::Testing
