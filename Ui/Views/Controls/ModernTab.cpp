#include "Ui/Views/Controls/ModernTab.h"

#include "Shared/Models/TabState.h"

#include <QJSEngine>

#include <utility>

namespace Tavrel::Ui::Views::Controls {

ModernTab::ModernTab(QObject *parent) : QObject(parent)
{
    // The tabs service owns every tab; QML only ever borrows it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

ModernTab::~ModernTab() = default;

void ModernTab::setCustomTabControl(QObject *control)
{
    if (m_customTabControl == control)
        return;
    if (m_customTabControl)
        disconnect(m_customTabControl, &QObject::destroyed, this, nullptr);
    m_customTabControl = control;
    // The item belongs to the content view; when it goes the strip must let go of it at once.
    if (control)
        connect(control, &QObject::destroyed, this, [this] { Q_EMIT customTabControlChanged(); });
    Q_EMIT customTabControlChanged();
}

void ModernTab::setTab(Shared::Models::Tab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
}

std::shared_ptr<Shared::Models::TabState> ModernTab::getTabState() const
{
    return std::make_shared<Shared::Models::TabState>(m_tab);
}

bool ModernTab::backRequested()
{
    bool handled = false;
    // A copy: a handler may add another while it runs.
    const std::vector<GoBackHandler> handlers = m_goBack;
    for (const GoBackHandler &handler : handlers)
        handled = handler ? handler() : false;
    return handled;
}

void ModernTab::addGoBack(GoBackHandler handler)
{
    m_goBack.push_back(std::move(handler));
}

void ModernTab::requestRedraw() {}

void ModernTab::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    Q_EMIT disposed();
}

void ModernTab::setCustomTabId(const QString &id)
{
    if (m_customTabId == id)
        return;
    m_customTabId = id;
    Q_EMIT customTabIdChanged();
}

void ModernTab::setHeader(const QString &header, const QString &detail)
{
    if (m_header == header && m_headerDetail == detail)
        return;
    m_header = header;
    m_headerDetail = detail;
    Q_EMIT headerChanged();
}

void ModernTab::setToolTip(const QString &toolTip)
{
    if (m_toolTip == toolTip)
        return;
    m_toolTip = toolTip;
    Q_EMIT toolTipChanged();
}

} // namespace Tavrel::Ui::Views::Controls
