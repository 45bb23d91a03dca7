/*
 * Sets up the library tab under a fixed id with a header text from the resources, names its QML
 * file, and passes the strip's refresh on to the content, a child of the tab.
 */
#include "Ui/Views/Tabs/ArchivesTab.h"

#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Resources/ResourceLoader.h"

namespace Tavrel::Ui::Views::Tabs {

ArchivesTab::ArchivesTab(QObject *parent) : ModernTab(parent), m_content(new Content::ArchivesTabContent(this))
{
    setCustomTabId(QStringLiteral("Archives"));
    setHeader(Resources::ResourceLoader::lookUp(QStringLiteral("Tabs/Archives/Tab/Header")));
}

ArchivesTab::~ArchivesTab() = default;

QUrl ArchivesTab::view() const
{
    return viewUrl();
}

QUrl ArchivesTab::viewUrl()
{
    return Resources::moduleUrl(QStringLiteral("Views/Tabs/ArchivesTabView.qml"));
}

void ArchivesTab::refreshCommand()
{
    m_content->refreshCommand();
}

} // namespace Tavrel::Ui::Views::Tabs
