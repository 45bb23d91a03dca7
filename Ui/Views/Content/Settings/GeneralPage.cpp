/*
 * Asks the user to confirm settings that need a restart or a reload, and acts on the answer. The
 * two invokable methods hand coroutines to DetachedCommand, and both coroutines put their question
 * through ask(). A restart follows only the primary button, while the caching mode is changed
 * before the question and changed back on any other answer.
 */
#include "Ui/Views/Content/Settings/GeneralPage.h"

#include "Shared/Models/Enums.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SessionService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Ui/App.h"
#include "Ui/Views/Controls/ModernPageTab.h"

namespace Tavrel::Ui::Views::Content::Settings {

namespace {

using namespace Shared::Services;
using Shared::Models::IDialogResult;
using Shared::ViewModels::DetachedCommand;

// The localization keys of one question; ask() looks up their texts when the dialog is opened.
struct NoticeKeys
{
    const char *title;
    const char *primary;
    const char *close;
    const char *content;
};

// These constants live as long as the program, so the reference that ask() takes stays valid while
// its coroutine is suspended.
constexpr NoticeKeys crashKeys{"Settings/General/CrashRestartDialog/Title",
                               "Settings/General/CrashRestartDialog/PrimaryButtonText",
                               "Settings/General/CrashRestartDialog/CloseButtonText",
                               "Settings/General/CrashRestartDialog/Content"};
constexpr NoticeKeys tabsKeys{"Settings/General/VerticalTabsDialog/Title",
                              "Settings/General/VerticalTabsDialog/PrimaryButtonText",
                              "Settings/General/VerticalTabsDialog/CloseButtonText",
                              "Settings/General/VerticalTabsDialog/Content"};
constexpr NoticeKeys cacheKeys{"Settings/General/SwitchCacheModeDialog/Title",
                               "Settings/General/SwitchCacheModeDialog/PrimaryButtonText",
                               "Settings/General/SwitchCacheModeDialog/CloseButtonText",
                               "Settings/General/SwitchCacheModeDialog/Content"};

// A question with a primary and a close button.
QCoro::Task<IDialogResult> ask(const NoticeKeys &keys)
{
    const auto platform = Service::resolve<PlatformService>();
    // Capturing by reference works because the lambda and the pointer live in the same coroutine
    // frame.
    auto text = [&platform](const char *key) { return platform->getLocalizedString(QString::fromLatin1(key)); };
    co_return co_await platform->openGenericDialog(text(keys.title), text(keys.primary), QString(), text(keys.close),
                                                   text(keys.content));
}

} // namespace

GeneralPage::GeneralPage(QQuickItem *parent) : ModernBasePage(parent) {}

void GeneralPage::showRestartNotice(RestartNotice notice)
{
    DetachedCommand::run(restartNotice(notice), QStringLiteral("asking to restart"));
}

void GeneralPage::incrementalCachingToggled(bool checked)
{
    DetachedCommand::run(switchCacheMode(checked), QStringLiteral("switching the caching mode"));
}

QCoro::Task<> GeneralPage::restartNotice(RestartNotice notice)
{
    // Any notice other than CrashReports gets the vertical tabs texts, so a new enumerator needs
    // its own case here.
    const IDialogResult answer = co_await ask(notice == RestartNotice::CrashReports ? crashKeys : tabsKeys);
    if (answer != IDialogResult::Primary)
        co_return;
    // Without an application instance, the confirmed restart does nothing.
    if (App *app = App::instance())
        app->restart();
}

QCoro::Task<> GeneralPage::switchCacheMode(bool checked)
{
    const auto settings = Service::resolve<SettingsService>();
    const bool stored = settings->useIncrementalCaching();
    // A switch that already agrees with the setting needs no question and no reload.
    if (checked == stored)
        co_return;
    // The two differ here, so the inverse of the stored value is the one the user chose: stored
    // false and checked true writes true.
    settings->setUseIncrementalCaching(!stored);
    const IDialogResult answer = co_await ask(cacheKeys);
    if (answer != IDialogResult::Primary) {
        // The switch follows the setting, so it goes back with it.
        settings->setUseIncrementalCaching(!settings->useIncrementalCaching());
        co_return;
    }
    // The suspension is awaited first, so the tabs close and the Loading page opens only after it
    // has finished; if it throws, neither happens.
    co_await Service::resolve<SessionService>()->suspend();
    Service::resolve<TabsService>()->closeAllTabs();
    Service::resolve<PlatformService>()->goToPage(Shared::Models::Pages::Loading,
                                                  Shared::Models::PagesTransition::DrillIn, QVariant());
}

} // namespace Tavrel::Ui::Views::Content::Settings
