/*
 * Records the calls made on a tab in a journal shared by the whole process, and keeps per-tab
 * counts of redraws and disposals. Entries stay until a test clears them.
 */
#include "tests/Shared/Support/Tabs/StandInTab.h"

namespace Tavrel::Testing {

StandInTab::StandInTab(QString id) : m_id(std::move(id))
{
    journal().append(QStringLiteral("new ") + m_id);
}

StandInTab::~StandInTab() = default;

// The control is held by a QPointer, so this returns null once the control is destroyed.
QObject *StandInTab::customTabControl() const
{
    return m_control;
}

void StandInTab::setCustomTabControl(QObject *control)
{
    m_control = control;
}

void StandInTab::setTab(Shared::Models::Tab tab)
{
    m_kind = tab;
    journal().append(QStringLiteral("kind %1 %2").arg(m_id).arg(static_cast<int>(tab)));
}

std::shared_ptr<Shared::Models::TabState> StandInTab::getTabState() const
{
    // Before setTab() has been called the state falls back to the Archives kind.
    return std::make_shared<Shared::Models::TabState>(m_kind.value_or(Shared::Models::Tab::Archives));
}

bool StandInTab::backRequested()
{
    journal().append(QStringLiteral("back ") + m_id);
    return m_handlesBack;
}

void StandInTab::requestRedraw()
{
    ++m_redrawCount;
    journal().append(QStringLiteral("redraw ") + m_id);
}

void StandInTab::kept()
{
    journal().append(QStringLiteral("kept ") + m_id);
}

void StandInTab::dispose()
{
    // Not guarded, so disposing a tab twice shows as a count of 2.
    ++m_disposeCount;
    journal().append(QStringLiteral("dispose ") + m_id);
}

QStringList &StandInTab::journal()
{
    static QStringList entries;
    return entries;
}

} // namespace Tavrel::Testing
