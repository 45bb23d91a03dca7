#include "Ui/Views/Main/FirstRunPage.h"

#include "Ui/Resources/ModuleUrl.h"

namespace Tavrel::Ui::Views::Main {

FirstRunPage::FirstRunPage(QObject *parent) : Page(parent) {}

QUrl FirstRunPage::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Main/FirstRunPageView.qml"));
}

} // namespace Tavrel::Ui::Views::Main
