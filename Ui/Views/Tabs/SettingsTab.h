#pragma once

#include "Ui/Views/Controls/ModernTab.h"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

namespace Tavrel::Shared::ViewModels {
class SettingsPageViewModel;
}

namespace Tavrel::Ui::Views::Controls {
class ModernPageTab;
}

namespace Tavrel::Ui::Views::Tabs {

// The settings tab: at most one (its id is fixed), a page stack that starts at the settings start page. From
// the moment its content is first in the tab view until it is closed, it keeps the server's worker status,
// information and thumbnail job fresh, whether it is the current tab or not; a settings tab that the tabs
// service makes and drops (one is open already) never polls. Its saved state is its kind alone.
//
// UI thread.
class SettingsTab : public Tavrel::Ui::Views::Controls::ModernTab
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("tabs are created by the tabs service")
    Q_PROPERTY(bool polling READ polling NOTIFY pollingChanged)

public:
    static constexpr std::chrono::milliseconds defaultPollInterval{5000};

    explicit SettingsTab(QObject *parent = nullptr);
    ~SettingsTab() override;

    [[nodiscard]] QUrl view() const override;
    [[nodiscard]] int iconGlyph() const override { return 0xE713; }

    // The content view's page stack arrived: back requests go to it, and the first arrival loads the server's
    // state and starts the polling.
    Q_INVOKABLE void contentLoaded(Tavrel::Ui::Views::Controls::ModernPageTab *pages);

    [[nodiscard]] bool polling() const { return m_timer.isActive(); }
    [[nodiscard]] std::chrono::milliseconds pollInterval() const { return m_timer.intervalAsDuration(); }
    void setPollInterval(std::chrono::milliseconds interval);

    void dispose() override;

Q_SIGNALS:
    void pollingChanged();

private:
    void poll();

    std::shared_ptr<Shared::ViewModels::SettingsPageViewModel> m_viewModel;
    QPointer<Tavrel::Ui::Views::Controls::ModernPageTab> m_pages;
    QTimer m_timer;
    bool m_loaded = false;
};

} // namespace Tavrel::Ui::Views::Tabs
