/*
 * Sets up the tools tab with a fixed id and passes back requests to the page stack that its view
 * delivers through contentLoaded.
 */
#include "Ui/Views/Tabs/ToolsTab.h"

#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Resources/ResourceLoader.h"
#include "Ui/Views/Controls/ModernPageTab.h"

namespace Tavrel::Ui::Views::Tabs {

ToolsTab::ToolsTab(QObject *parent) : ModernTab(parent)
{
    setCustomTabId(QStringLiteral("Tools"));
    setHeader(Resources::ResourceLoader::lookUp(QStringLiteral("Tabs/Tools/Tab/Header")));
    // Gives false while no stack has arrived or after it was destroyed, as the QPointer is null
    // then.
    addGoBack([this] { return m_pages && m_pages->goBack(); });
}

ToolsTab::~ToolsTab() = default;

QUrl ToolsTab::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Tabs/ToolsTabView.qml"));
}

void ToolsTab::contentLoaded(Tavrel::Ui::Views::Controls::ModernPageTab *pages)
{
    m_pages = pages;
}

} // namespace Tavrel::Ui::Views::Tabs
