#include "Ui/Views/Main/HostTabPage.h"

#include "Shared/Messages/Messenger.h"
#include "Shared/Messages/ShowNotification.h"
#include "Shared/Models/CheckForUpdatesResult.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/UpdateChangelog.h"
#include "Shared/Models/Version.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SessionService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabsService.h"
#include "Shared/Services/UpdatesService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Resources/ResourceLoader.h"
#include "Ui/Services/DesktopPlatformService.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace Tavrel::Ui::Views::Main {

using namespace Shared::Services;
using Shared::Messages::Messenger;
using Shared::Messages::ShowNotification;
using Shared::Models::Tab;
using Shared::Models::Version;
using Shared::ViewModels::DetachedCommand;

namespace {

const QString wasUpdatedKey = QStringLiteral("WasUpdated");
const QString versionKey = QStringLiteral("_version");

QString pageText(const QString &key)
{
    return Resources::ResourceLoader::lookUp(QStringLiteral("Pages/") + key);
}

bool isZero(const Version &version)
{
    for (int part = 0; part < version.partCount(); ++part) {
        if (version.part(part) != 0)
            return false;
    }
    return true;
}

} // namespace

HostTabPage::HostTabPage(QObject *parent)
    : Page(parent),
      m_tabs(Service::resolve<TabsService>()),
      m_platform(Service::resolve<PlatformService>()),
      m_settings(Service::resolve<SettingsService>()),
      m_session(Service::resolve<SessionService>()),
      m_updates(Service::resolve<UpdatesService>()),
      m_storage(Service::resolve<ISettingsStorageService>())
{
}

HostTabPage::~HostTabPage()
{
    // The bus may be delivering from another thread; it must not reach a page half destroyed.
    Messenger::defaultInstance().unregisterAll(this);
}

QUrl HostTabPage::view() const
{
    return viewUrl();
}

QUrl HostTabPage::viewUrl()
{
    return Resources::moduleUrl(QStringLiteral("Views/Main/HostTabPageView.qml"));
}

QQuickWindow *HostTabPage::topLevel() const
{
    const auto *desktop = dynamic_cast<const Services::DesktopPlatformService *>(m_platform.lock().get());
    return desktop ? desktop->topLevel() : nullptr;
}

void HostTabPage::navigatedTo()
{
    if (m_shown)
        return;
    m_shown = true;

    // Warnings kept from before the page existed are delivered right here.
    Messenger::defaultInstance().registerRecipient<ShowNotification>(
        this, [](HostTabPage &page, const ShowNotification &message) {
            const Shared::Messages::Notification &notification = message.value();
            page.showNotification(notification.title, notification.content, notification.duration,
                                  static_cast<int>(notification.severity));
        });

    // The desktop has no insets manager and no system back request: the view forwards the back mouse button
    // and Alt+Left instead.
    if (QQuickWindow *window = topLevel()) {
        m_subscriptions.append(
            connect(window, &QWindow::windowStateChanged, this, &HostTabPage::windowStateChanged));
        // A page shown again while the window is full screen starts from what the window is.
        windowStateChanged(window->windowState());
    }
    const std::shared_ptr<PlatformService> platform = m_platform.lock();
    const std::shared_ptr<TabsService> tabs = this->tabs();
    m_subscriptions.append(connect(platform.get(), &PlatformService::toggleFullScreenModeRequested, this,
                                   &HostTabPage::toggleFullScreen));
    m_subscriptions.append(
        connect(platform.get(), &PlatformService::immersiveModeChanged, this, &HostTabPage::immersiveModeChanged));
    m_subscriptions.append(connect(tabs.get(), &TabsService::currentTabChanged, this, &HostTabPage::followCurrentTab));
    followCurrentTab();
    // Connected after the view's own delegates, so the tabs are let go after them (see keepUntilViewsAreGone).
    TabListModel *items = tabs->tabItemsModel();
    m_subscriptions.append(connect(items, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                   [this, items](const QModelIndex &, int first, int last) {
                                       for (int row = first; row <= last; ++row)
                                           m_leavingTabs.append(items->at(row));
                                   }));
    m_subscriptions.append(
        connect(items, &QAbstractItemModel::rowsRemoved, this, &HostTabPage::keepUntilViewsAreGone));

    tabs->openTab(Tab::Archives, true, {});
    // Without a bookmarks view the tabs service would tell the user it cannot open one at every start.
    if (m_settings.lock()->openBookmarksTab() && tabs->isTabMapped(Tab::Bookmarks))
        tabs->openTab(Tab::Bookmarks, false, {});

    DetachedCommand::run(checkUpdatesAndNews(), QStringLiteral("HostTabPage.navigatedTo"));
}

void HostTabPage::navigatingFrom()
{
    if (!m_shown)
        return;
    m_shown = false;
    for (const QMetaObject::Connection &subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
    Messenger::defaultInstance().unregister<ShowNotification>(this);
}

QCoro::Task<> HostTabPage::checkUpdatesAndNews()
{
    QPointer<HostTabPage> self(this);
    const std::shared_ptr<UpdatesService> updates = m_updates.lock();
    const Shared::Models::CheckForUpdatesResult check = co_await updates->checkForUpdates();
    // Left meanwhile: the notes wait for the next time the page is shown, their markers are still there.
    if (!self || !self->m_shown)
        co_return;
    if (check.result) {
        const QString release = check.target ? check.target->toString() : QStringLiteral("Nightly");
        self->showNotification(pageText(QStringLiteral("HostTab/Update1")).replace(QStringLiteral("{0}"), release),
                               pageText(QStringLiteral("HostTab/Update2")), 0, 0);
    }
    co_await self->showWhatsNew();
}

QCoro::Task<> HostTabPage::showWhatsNew()
{
    const std::shared_ptr<ISettingsStorageService> storage = m_storage.lock();
    const std::shared_ptr<PlatformService> platform = m_platform.lock();
    const std::shared_ptr<UpdatesService> updates = m_updates.lock();

    const bool wasUpdated = storage->getObjectLocal<bool>(false, wasUpdatedKey);
    // An older installation left its version behind. One that cannot be read is still such a marker: it is
    // cleared like any other rather than kept for ever.
    const QVariant stored = storage->localValue(versionKey);
    bool oldVersion = false;
    if (stored.isValid()) {
        const std::optional<Version> version = Version::parse(QStringView(stored.toString()));
        oldVersion = !version || !isZero(*version);
    }
    if (!wasUpdated && !oldVersion)
        co_return;

    storage->deleteObjectLocal(wasUpdatedKey);
    storage->deleteObjectLocal(versionKey);

    // A build with a fourth number has no release notes of its own.
    const Version running = platform->version();
    if (running.revision() > 0)
        co_return;

    const Shared::Models::UpdateChangelog notes = co_await updates->getChangelog(running);
    if (notes.name.isEmpty() || notes.content.isEmpty())
        co_return;
    if (!platform->isDialogMapped(Shared::Models::Dialog::Markdown))
        co_return;
    QVariantList arguments;
    arguments << pageText(QStringLiteral("HostTab/ChangelogTitle")) << notes.content;
    co_await platform->openDialog(Shared::Models::Dialog::Markdown, std::move(arguments));
}

void HostTabPage::showNotification(const QString &title, const QString &content, int duration, int severity)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, title, content, duration, severity] { showOnThisThread(title, content, duration, severity); },
            Qt::QueuedConnection);
        return;
    }
    showOnThisThread(title, content, duration, severity);
}

void HostTabPage::showOnThisThread(const QString &title, const QString &content, int duration, int severity)
{
    m_notificationTitle = title;
    m_notificationMessage = content;
    m_notificationSeverity = std::clamp(severity, 0, 3);
    m_notificationOpen = true;
    const quint64 generation = ++m_notificationGeneration;
    Q_EMIT notificationChanged();
    if (duration < 1)
        return;
    // A timer of the UI thread: it only has to wait, and the bar changes here anyway.
    QTimer::singleShot(duration, this, [this, generation] {
        if (generation == m_notificationGeneration)
            closeNotification();
    });
}

void HostTabPage::closeNotification()
{
    if (!m_notificationOpen)
        return;
    m_notificationOpen = false;
    Q_EMIT notificationChanged();
}

void HostTabPage::closeTab(int index)
{
    const std::shared_ptr<TabsService> tabs = this->tabs();
    const std::shared_ptr<ICustomTab> tab = tabs->tabItemsModel()->at(index);
    if (!tab)
        return;
    const bool wasCurrent = tabs->currentTab() == tab;
    tabs->closeTab(tab);
    if (!wasCurrent)
        return;
    const auto count = static_cast<int>(tabs->tabItems().size());
    // The tabs service keeps a closed current tab current; the strip moves on to a neighbour, or to none.
    if (count > 0)
        tabs->setCurrentIndex(std::min(index, count - 1));
    else
        tabs->setCurrentTab(nullptr);
}

void HostTabPage::keepUntilViewsAreGone()
{
    if (m_leavingTabs.isEmpty())
        return;
    // A closed tab's content view and strip button are deleted later by the toolkit; their tab must outlive
    // them, or a view would still be bound to a destroyed tab. Deleted later as well, but after them.
    auto *keeper = new QObject(this);
    connect(keeper, &QObject::destroyed, [tabs = std::exchange(m_leavingTabs, {})] { Q_UNUSED(tabs) });
    keeper->deleteLater();
}

bool HostTabPage::backRequested()
{
    return tabs()->backRequested();
}

void HostTabPage::restoreSessionCommand()
{
    DetachedCommand::run(restoreSession(), QStringLiteral("HostTabPage.restoreSession"));
}

QCoro::Task<> HostTabPage::restoreSession()
{
    const std::shared_ptr<SessionService> session = m_session.lock();
    session->setShowRestore(false);
    co_await session->restore();
}

void HostTabPage::toggleFullScreen()
{
    QQuickWindow *window = topLevel();
    const std::shared_ptr<TabsService> tabs = this->tabs();
    if (tabs->fullscreen()) {
        tabs->setFullscreen(false);
        if (window)
            window->setWindowState(m_savedWindowState);
        return;
    }
    tabs->setFullscreen(true);
    if (window) {
        m_savedWindowState = (window->windowStates() & Qt::WindowMaximized) ? Qt::WindowMaximized : Qt::WindowNoState;
        window->setWindowState(Qt::WindowFullScreen);
    }
}

void HostTabPage::windowStateChanged(Qt::WindowState state)
{
    const bool fullscreen = state == Qt::WindowFullScreen;
    // Full screen may also come from the window manager, which tells us nothing of the window before it: the
    // last state seen in a window is where our button goes back to.
    if (state == Qt::WindowNoState || state == Qt::WindowMaximized)
        m_savedWindowState = state;
    tabs()->setFullscreen(fullscreen);
    // A reveal belongs to the full screen it happened in.
    setRevealed(false);
    setStripShown(!fullscreen);
}

void HostTabPage::tabViewPointerMoved(double y)
{
    if (!m_shown || !tabs()->fullscreen())
        return;
    if (m_revealed && y > revealHeight) {
        setRevealed(false);
        setStripShown(false);
    } else if (!m_revealed && y <= revealHeight) {
        setRevealed(true);
        setStripShown(true);
    }
}

void HostTabPage::immersiveModeChanged(bool immersive)
{
    // Kept for lifetimes without a window of their own; on the desktop the window and the pointer decide.
    if (m_immersive == immersive)
        return;
    m_immersive = immersive;
    Q_EMIT immersiveChanged();
}

QObject *HostTabPage::currentTabControl() const
{
    return m_currentTab ? m_currentTab->customTabControl() : nullptr;
}

void HostTabPage::followCurrentTab()
{
    auto *tab = dynamic_cast<Controls::ModernTab *>(tabs()->currentTab().get());
    if (m_currentTab == tab)
        return;
    disconnect(m_currentTabControlConnection);
    disconnect(m_currentTabGoneConnection);
    m_currentTab = tab;
    if (tab) {
        m_currentTabControlConnection = connect(tab, &Controls::ModernTab::customTabControlChanged, this,
                                                &HostTabPage::currentTabControlChanged);
        m_currentTabGoneConnection = connect(tab, &QObject::destroyed, this, [this] {
            Q_EMIT currentTabChanged();
            Q_EMIT currentTabControlChanged();
        });
    }
    Q_EMIT currentTabChanged();
    Q_EMIT currentTabControlChanged();
}

void HostTabPage::setStripShown(bool shown)
{
    if (m_stripShown == shown)
        return;
    m_stripShown = shown;
    Q_EMIT stripShownChanged();
}

void HostTabPage::setRevealed(bool revealed)
{
    if (m_revealed == revealed)
        return;
    m_revealed = revealed;
    Q_EMIT revealedChanged();
}

} // namespace Tavrel::Ui::Views::Main
