#include "Ui/Views/Main/LoadingPage.h"

#include "Ui/Resources/ModuleUrl.h"

namespace Tavrel::Ui::Views::Main {

LoadingPage::LoadingPage(QObject *parent) : Page(parent) {}

QUrl LoadingPage::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Main/LoadingPageView.qml"));
}

} // namespace Tavrel::Ui::Views::Main
