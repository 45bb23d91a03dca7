/*
 * Gives the first-run view its QML address and the saved profiles, read afresh from the settings
 * service on each call.
 */
#include "Ui/Views/Main/FirstRunPage.h"

#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Ui/Resources/ModuleUrl.h"

namespace Tavrel::Ui::Views::Main {

FirstRunPage::FirstRunPage(QObject *parent)
    : Page(parent)
{
    const auto settings = Shared::Services::Service::resolve<Shared::Services::SettingsService>();
    m_settings = settings;
    // Signal to signal: the service's change is re-emitted as the page's own, which makes bindings
    // read profiles() again.
    connect(settings.get(), &Shared::Services::SettingsService::profilesChanged, this, &FirstRunPage::profilesChanged);
}

FirstRunPage::~FirstRunPage() = default;

QUrl FirstRunPage::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Main/FirstRunPageView.qml"));
}

QVariantList FirstRunPage::profiles() const
{
    QVariantList list;
    const auto settings = m_settings.lock();
    // The weak pointer may have expired; the view then gets an empty list.
    if (!settings)
        return list;
    const QList<QObject *> objects = settings->profileObjects();
    list.reserve(objects.size());
    for (QObject *profile : objects)
        list.append(QVariant::fromValue(profile));
    return list;
}

} // namespace Tavrel::Ui::Views::Main
