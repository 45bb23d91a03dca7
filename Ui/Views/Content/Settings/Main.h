#pragma once

#include "Ui/Views/Controls/ModernBasePage.h"
#include "Ui/Views/Controls/ModernPageTab.h"

#include <QVariantList>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Tavrel::Shared::Models {
class ServerProfile;
}

namespace Tavrel::Shared::Services {
class PlatformService;
class SessionService;
class SettingsService;
class TabsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Ui::Views::Content::Settings {

// The settings start page: the profile selector and the rows that open the other settings pages. Picking
// another profile asks first; a yes saves the outgoing profile's session, makes the pick current, closes every
// tab and runs the loading page again, which connects to the pick's server. Only the user's pick starts that:
// the selector following the list or the current profile starts nothing.
//
// UI thread.
class Main : public Tavrel::Ui::Views::Controls::ModernBasePage
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SettingsMainPage)
    // The saved profiles (ServerProfile objects) in their stored order, following every change of the list.
    Q_PROPERTY(QVariantList profiles READ profiles NOTIFY profilesChanged)
    // The current profile's place in `profiles`; -1 for none.
    Q_PROPERTY(int currentProfileIndex READ currentProfileIndex NOTIFY currentProfileIndexChanged)

public:
    explicit Main(QQuickItem *parent = nullptr);
    ~Main() override;

    [[nodiscard]] QVariantList profiles() const;
    [[nodiscard]] int currentProfileIndex() const;

    // The user picked the profile at `index` of `profiles`.
    Q_INVOKABLE void profileActivated(int index);

    QCoro::Task<> switchProfile(std::shared_ptr<Shared::Models::ServerProfile> profile);

Q_SIGNALS:
    void profilesChanged();
    void currentProfileIndexChanged();
    // The switch was not confirmed: the selector shows the current profile again.
    void switchRefused();

private:
    std::shared_ptr<Shared::Services::SettingsService> m_settings;
    std::shared_ptr<Shared::Services::SessionService> m_session;
    std::shared_ptr<Shared::Services::TabsService> m_tabs;
    std::shared_ptr<Shared::Services::PlatformService> m_platform;
};

} // namespace Tavrel::Ui::Views::Content::Settings
