/*
 * Keeps a process-wide count of running refresh timers, raised in the constructor and lowered once
 * per tab, by dispose() or else by the destructor.
 */
#include "tests/Shared/Support/Tabs/SettingsTab.h"

#include <chrono>

namespace Tavrel::Testing {

namespace {
int g_running = 0;
}

SettingsTab::SettingsTab() : StandInTab(QStringLiteral("Settings"))
{
    using namespace std::chrono_literals;
    m_refresh.start(5s);
    ++g_running;
}

SettingsTab::~SettingsTab()
{
    if (m_refresh.isActive())
        --g_running;
}

void SettingsTab::dispose()
{
    StandInTab::dispose();
    // The active timer marks a tab still counted, so repeated disposal lowers the count once.
    if (m_refresh.isActive()) {
        m_refresh.stop();
        --g_running;
    }
}

int SettingsTab::runningRefreshTimers()
{
    return g_running;
}

} // namespace Tavrel::Testing
