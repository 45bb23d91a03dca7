#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Enums.h"

namespace Tavrel::Shared::Models {

// What one open tab saves of itself in the session file. A plain TabState restores nothing but its kind (the
// library, bookmarks, settings and tools tabs); IdTabState, ArchiveTabState and SearchTabState carry more and
// are told apart in the file by the number in "$type" (0, 1, 2), written first; a plain TabState has none.
class TabState
{
public:
    TabState() = default;
    explicit TabState(Tab tab)
        : tab(tab)
    {
    }
    virtual ~TabState() = default;
    TabState(const TabState &) = default;
    TabState &operator=(const TabState &) = default;
    TabState(TabState &&) = default;
    TabState &operator=(TabState &&) = default;

    Tab tab = Tab::Archives;

    static const Json::Fields<TabState> &jsonFields();
    static const Json::Subtypes<TabState> &jsonSubtypes();
};

} // namespace Tavrel::Shared::Models
