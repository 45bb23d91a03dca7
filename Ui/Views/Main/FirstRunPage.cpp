#include "Ui/Views/Main/FirstRunPage.h"

#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Ui/Resources/ModuleUrl.h"

namespace Tavrel::Ui::Views::Main {

FirstRunPage::FirstRunPage(QObject *parent)
    : Page(parent), m_settings(Shared::Services::Service::resolve<Shared::Services::SettingsService>())
{
    connect(m_settings.get(), &Shared::Services::SettingsService::profilesChanged, this,
            &FirstRunPage::profilesChanged);
}

FirstRunPage::~FirstRunPage() = default;

QUrl FirstRunPage::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Main/FirstRunPageView.qml"));
}

QVariantList FirstRunPage::profiles() const
{
    QVariantList list;
    const QList<QObject *> objects = m_settings->profileObjects();
    list.reserve(objects.size());
    for (QObject *profile : objects)
        list.append(QVariant::fromValue(profile));
    return list;
}

} // namespace Tavrel::Ui::Views::Main
