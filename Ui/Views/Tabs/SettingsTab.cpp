/*
 * Ties a page stack and a poll timer to the life of the settings tab. The constructor only
 * prepares the timer; contentLoaded starts it along with the first load, and each tick runs a
 * detached refresh on the view model. dispose stops the timer before it disposes the pages and
 * then the base tab.
 */
#include "Ui/Views/Tabs/SettingsTab.h"

#include "Shared/Services/Service.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Shared/ViewModels/SettingsPageViewModel.h"
#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Resources/ResourceLoader.h"
#include "Ui/Views/Controls/ModernPageTab.h"

namespace Tavrel::Ui::Views::Tabs {

using Shared::ViewModels::DetachedCommand;
using Shared::ViewModels::SettingsPageViewModel;

SettingsTab::SettingsTab(QObject *parent)
    : ModernTab(parent), m_viewModel(Shared::Services::Service::resolve<SettingsPageViewModel>())
{
    setCustomTabId(QStringLiteral("Settings"));
    setHeader(Resources::ResourceLoader::lookUp(QStringLiteral("Tabs/Settings/Tab/Header")));
    // The stack is looked up at each back request, since it arrives after construction; until
    // then, or once it is destroyed, the answer is false.
    addGoBack([this] { return m_pages && m_pages->goBack(); });
    m_timer.setInterval(defaultPollInterval);
    connect(&m_timer, &QTimer::timeout, this, &SettingsTab::poll);
}

SettingsTab::~SettingsTab() = default;

QUrl SettingsTab::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Tabs/SettingsTabView.qml"));
}

void SettingsTab::contentLoaded(Tavrel::Ui::Views::Controls::ModernPageTab *pages)
{
    m_pages = pages;
    // A later arrival still replaces the stack above, but does not load again or restart the
    // timer. A disposed tab starts neither.
    if (m_loaded || isDisposed())
        return;
    m_loaded = true;
    DetachedCommand::run(m_viewModel->load(), QStringLiteral("loading the server's state"));
    m_timer.start();
    Q_EMIT pollingChanged();
}

void SettingsTab::setPollInterval(std::chrono::milliseconds interval)
{
    m_timer.setInterval(interval);
}

void SettingsTab::poll()
{
    // A tick does not wait for the one before; the view model lets a refresh that is still running be.
    DetachedCommand::run(m_viewModel->refresh(), QStringLiteral("refreshing the server's state"));
}

void SettingsTab::dispose()
{
    // Read before stop(), which makes isActive() false; a tab that never polled then sends no
    // change signal.
    const bool wasPolling = m_timer.isActive();
    m_timer.stop();
    if (wasPolling)
        Q_EMIT pollingChanged();
    if (m_pages)
        m_pages->dispose();
    ModernTab::dispose();
}

} // namespace Tavrel::Ui::Views::Tabs
