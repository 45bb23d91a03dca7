/*
 * Shows the stored profiles to a selector and moves the program to the one picked there. Changes
 * in the settings service are passed on as the page's own signals, so QML reads the list and the
 * index again from the service, as the page keeps no copy. A pick becomes a detached coroutine
 * whose steps after the question use only what its own frame holds, apart from one guarded signal.
 */
#include "Ui/Views/Content/Settings/Main.h"

#include "Shared/Models/Enums.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SessionService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Shared/ViewModels/Base/TextFormat.h"
#include "Ui/Resources/ResourceLoader.h"

#include <QPointer>

namespace Tavrel::Ui::Views::Content::Settings {

using Shared::Models::IDialogResult;
using Shared::Models::ServerProfile;
using Shared::Services::Service;

Main::Main(QQuickItem *parent)
    : ModernBasePage(parent),
      m_settings(Service::resolve<Shared::Services::SettingsService>()),
      m_session(Service::resolve<Shared::Services::SessionService>()),
      m_tabs(Service::resolve<Shared::Services::TabsService>()),
      m_platform(Service::resolve<Shared::Services::PlatformService>())
{
    // A change of the list can also move the current profile: with the entry before it removed,
    // index 2 becomes 1. Both properties are therefore announced, the list first.
    connect(m_settings.get(), &Shared::Services::SettingsService::profilesChanged, this, [this] {
        Q_EMIT profilesChanged();
        Q_EMIT currentProfileIndexChanged();
    });
    connect(m_settings.get(), &Shared::Services::SettingsService::profileChanged, this,
            &Main::currentProfileIndexChanged);
}

Main::~Main() = default;

QVariantList Main::profiles() const
{
    QVariantList list;
    const QList<QObject *> objects = m_settings->profileObjects();
    list.reserve(objects.size());
    for (QObject *profile : objects)
        list.append(QVariant::fromValue(profile));
    return list;
}

int Main::currentProfileIndex() const
{
    const ServerProfile *current = m_settings->profileObject();
    // indexOf also gives -1 when the current profile is not in the list, the same answer as for no
    // current profile.
    return current ? static_cast<int>(m_settings->profileObjects().indexOf(current)) : -1;
}

void Main::profileActivated(int index)
{
    const QList<std::shared_ptr<ServerProfile>> list = m_settings->profiles();
    // With three profiles 0 to 2 pass; -1, a selector's value for no selection, and 3 are ignored.
    if (index < 0 || index >= list.size())
        return;
    Shared::ViewModels::DetachedCommand::run(switchProfile(list.at(index)), QStringLiteral("switching profiles"));
}

QCoro::Task<> Main::switchProfile(std::shared_ptr<ServerProfile> profile)
{
    // Picking the current profile again ends here, with no question and no switchRefused.
    if (!profile || profile == m_settings->profile())
        co_return;
    // Held here: the page goes with the tabs it closes, the switch goes on.
    const auto settings = m_settings;
    const auto session = m_session;
    const auto tabs = m_tabs;
    const auto platform = m_platform;
    // Turns null when the page is destroyed, so a refusal that arrives later is signalled only on
    // a living page.
    QPointer<Main> self(this);

    const Resources::ResourceLoader &strings = Resources::ResourceLoader::getForCurrentView(QStringLiteral("Settings"));
    const QString content = Shared::ViewModels::TextFormat::format(
        strings.getString(QStringLiteral("General/SwitchProfile/Content")), {QStringLiteral("\n")});
    const IDialogResult answer = co_await platform->openGenericDialog(
        strings.getString(QStringLiteral("General/SwitchProfile/Title")),
        strings.getString(QStringLiteral("General/SwitchProfile/PrimaryButtonText")), QString(),
        strings.getString(QStringLiteral("General/SwitchProfile/CloseButtonText")), QVariant(content));
    // A pick removed from the list while the question was open is no profile to switch to.
    if (answer != IDialogResult::Primary || !settings->profiles().contains(profile)) {
        if (self)
            Q_EMIT self->switchRefused();
        co_return;
    }
    // The outgoing profile is still current: its tabs go to its own session file.
    co_await session->suspend();
    settings->setProfile(profile);
    tabs->closeAllTabs();
    platform->goToPage(Shared::Models::Pages::Loading, Shared::Models::PagesTransition::DrillIn, QVariant());
}

} // namespace Tavrel::Ui::Views::Content::Settings
