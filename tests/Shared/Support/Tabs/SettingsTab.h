#pragma once

#include "tests/Shared/Support/Tabs/StandInTab.h"

#include <QTimer>

namespace Tavrel::Testing {

// Stands in for the desktop's settings tab: id "Settings"; like the real one it starts the settings page's
// 5-second refresh timer when it is made and stops it when it is disposed.
class SettingsTab : public StandInTab
{
public:
    SettingsTab();
    ~SettingsTab() override;

    void dispose() override;

    [[nodiscard]] bool refreshing() const { return m_refresh.isActive(); }
    // Refresh timers running in the process.
    [[nodiscard]] static int runningRefreshTimers();

private:
    QTimer m_refresh;
};

} // namespace Tavrel::Testing
