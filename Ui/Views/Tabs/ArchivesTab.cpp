#include "Ui/Views/Tabs/ArchivesTab.h"

#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Resources/ResourceLoader.h"

namespace Tavrel::Ui::Views::Tabs {

ArchivesTab::ArchivesTab(QObject *parent) : ModernTab(parent)
{
    setCustomTabId(QStringLiteral("Archives"));
    setHeader(Resources::ResourceLoader::lookUp(QStringLiteral("Tabs/Archives/Tab/Header")));
}

QUrl ArchivesTab::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Tabs/ArchivesTabView.qml"));
}

} // namespace Tavrel::Ui::Views::Tabs
