#pragma once

#include "tests/Shared/Support/Tabs/StandInTab.h"

namespace Tavrel::Testing {

// Stands in for the desktop's archives tab: one of a kind, id "Archives".
class ArchivesTab : public StandInTab
{
public:
    ArchivesTab() : StandInTab(QStringLiteral("Archives")) {}
};

} // namespace Tavrel::Testing
