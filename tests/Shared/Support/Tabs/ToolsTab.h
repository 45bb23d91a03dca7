#pragma once

#include "tests/Shared/Support/Tabs/StandInTab.h"

namespace Tavrel::Testing {

// Stands in for the desktop's tools tab: one of a kind, id "Tools".
class ToolsTab : public StandInTab
{
public:
    ToolsTab() : StandInTab(QStringLiteral("Tools")) {}
};

} // namespace Tavrel::Testing
