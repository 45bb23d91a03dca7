#include "Ui/Views/Main/HostTabPage.h"

#include "Ui/Resources/ModuleUrl.h"

namespace Tavrel::Ui::Views::Main {

HostTabPage::HostTabPage(QObject *parent) : Page(parent) {}

QUrl HostTabPage::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Main/HostTabPageView.qml"));
}

} // namespace Tavrel::Ui::Views::Main
