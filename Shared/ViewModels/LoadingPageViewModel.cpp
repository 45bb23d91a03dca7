/*
 * Runs the start-up sequence as coroutines that share one counter, m_pass. startup() initialises
 * the services, may install an update, refreshes the supported version range and hands over to
 * connectPass(), while connect() enters connectPass() directly. Each of them takes a new number
 * first and compares it with m_pass after a wait, so a suspended pass finds out that it was
 * overtaken before it touches texts or navigates. Failures that the user must act on show a text
 * and go through reloadPass() to the first-run page; an unreachable server leaves the page in
 * place with the retry flag set.
 */
#include "Shared/ViewModels/LoadingPageViewModel.h"

#include "Shared/Extensions/ThreadExtensions.h"
#include "Shared/Models/CheckForUpdatesResult.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Models/UpdateResult.h"
#include "Shared/Models/Version.h"
#include "Shared/Providers/ServerProvider.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/ControlFlags.h"
#include "Shared/Services/IBrannockService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/UpdatesService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Shared/ViewModels/Base/TextFormat.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace Tavrel::Shared::ViewModels {

namespace {

const QString wasUpdatedKey = QStringLiteral("WasUpdated");

} // namespace

LoadingPageViewModel::LoadingPageViewModel(std::shared_ptr<Services::SettingsService> settings,
                                           std::shared_ptr<Services::PlatformService> platform,
                                           std::shared_ptr<Services::ApiService> api,
                                           std::shared_ptr<Services::ArchivesService> archives,
                                           std::shared_ptr<Services::UpdatesService> updates,
                                           std::shared_ptr<Services::ISettingsStorageService> storage,
                                           std::shared_ptr<Services::IBrannockService> brannock, QObject *parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_platform(std::move(platform)),
      m_api(std::move(api)),
      m_archives(std::move(archives)),
      m_updates(std::move(updates)),
      m_storage(std::move(storage)),
      m_brannock(std::move(brannock)),
      m_delay(UiDelay::timer())
{
}

LoadingPageViewModel::~LoadingPageViewModel() = default;

// An empty function selects the real timer, so m_delay can be called without a test.
void LoadingPageViewModel::setDelay(UiDelay::Function delay)
{
    m_delay = delay ? std::move(delay) : UiDelay::timer();
}

// Emits on a real change only. Qt compares a null and an empty string as equal, so clearing a text
// that is already empty raises no signal.
void LoadingPageViewModel::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void LoadingPageViewModel::setStatusSub(const QString &statusSub)
{
    if (m_statusSub == statusSub)
        return;
    m_statusSub = statusSub;
    Q_EMIT statusSubChanged();
}

void LoadingPageViewModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
}

void LoadingPageViewModel::setUpdating(bool updating)
{
    if (m_updating == updating)
        return;
    m_updating = updating;
    Q_EMIT updatingChanged();
}

// NaN is unequal to itself, so without the second half of the test every repeated NaN report would
// emit again. Reporting 0.5 twice emits once.
void LoadingPageViewModel::setProgress(double progress)
{
    // Exact comparison on purpose: any new report is a change the bar should show.
    if (m_progress == progress || (std::isnan(m_progress) && std::isnan(progress)))
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

void LoadingPageViewModel::setRetry(bool retry)
{
    if (m_retry == retry)
        return;
    m_retry = retry;
    Q_EMIT retryChanged();
}

// Looks the text up at each call and fills in the arguments.
QString LoadingPageViewModel::text(const char *key, const QStringList &arguments) const
{
    return TextFormat::format(m_platform->getLocalizedString(QString::fromLatin1(key)), arguments);
}

// Does not look at the pass number: a caller that has waited must compare its number first, and
// change() has just taken a new one.
void LoadingPageViewModel::goToFirstRun()
{
    m_platform->goToPage(Models::Pages::FirstRun, Models::PagesTransition::DrillIn, QVariant());
}

QCoro::Task<> LoadingPageViewModel::startup()
{
    // Taken before the first wait, so that a second startup(), a connect() or a change() during
    // the service initialisation already overtakes this pass.
    const quint64 pass = ++m_pass;
    co_await Services::Service::initServices();
    if (pass != m_pass)
        co_return;

    if (m_updates->canAutoUpdate() && m_settings->autoUpdate()) {
        // Comes back without a result whether there was no update, the installation failed or it
        // succeeded. In each case the pass goes on to connect, unless it was overtaken meanwhile.
        co_await installUpdate(pass);
        if (pass != m_pass)
            co_return;
    }

    // Automatic login matters only while firstStartup is still set. With it off and firstStartup
    // set, the pass falls through to the first-run page; once the flag is cleared below, a stored
    // profile is enough to connect.
    if (m_settings->profile() && (m_settings->autoLogin() || !m_settings->firstStartup())) {
        m_settings->setFirstStartup(false);
        setActive(true);
        try {
            // Must come before connectPass(), which compares the server's version with this range.
            co_await m_updates->updateSupportedRange();
        } catch (...) {
            // A newer pass may have switched the indicator on for itself, so only the newest pass
            // may switch it off.
            if (pass == m_pass)
                setActive(false);
            throw;
        }
        if (pass != m_pass)
            co_return;
        co_await connectPass(pass);
        co_return;
    }

    co_await m_delay(nothingToConnectPause);
    if (pass != m_pass)
        co_return;
    goToFirstRun();
}

// Ends quietly when there is no update or the pass was overtaken during the check. Once the
// download has begun, a newer pass does not cancel it; the number only decides whether the failure
// is still shown.
QCoro::Task<> LoadingPageViewModel::installUpdate(quint64 pass)
{
    const Models::CheckForUpdatesResult check = co_await m_updates->checkForUpdates();
    if (!check.result || pass != m_pass)
        co_return;

    setUpdating(true);
    // Stored before the installation starts, and deleted below when the installation returns
    // without success.
    m_storage->storeObjectLocal(wasUpdatedKey, true);

    // The installer may report from any thread; the bar only changes on ours.
    QPointer<LoadingPageViewModel> self(this);
    Services::UpdatesService::ProgressSink progress = [self](double fraction) {
        // The pointer is tested twice: here to find the thread to post to, and again when the
        // posted call runs, because the page may be destroyed in between.
        if (QObject *target = self.data())
            Extensions::ThreadExtensions::runOnThreadOf(target, [self, fraction] {
                if (self)
                    self->setProgress(fraction);
            });
    };
    Models::UpdateResult installed;
    try {
        installed = co_await m_updates->downloadAndInstall(std::move(progress), check);
    } catch (...) {
        // The installation's own error still ends the pass; the bar must not stay up behind it.
        setUpdating(false);
        throw;
    }
    // Comes before the pass check, since even an overtaken pass has to take down the bar it put
    // up.
    setUpdating(false);
    if (installed.result)
        co_return;

    m_storage->deleteObjectLocal(wasUpdatedKey);
    if (pass != m_pass)
        co_return;
    // Tests for null, not for empty: a message that is present but empty still replaces the old
    // status.
    if (!installed.errorMessage.isNull())
        setStatus(installed.errorMessage);
    setStatusSub(text(updateErrorCodeKey, {TextFormat::hex32(installed.errorCode)}));
    // Keeps the error readable for three seconds. The texts are then cleared and startup() goes on
    // to connect, so a failed update does not block the login.
    co_await m_delay(failedInstallPause);
    if (pass != m_pass)
        co_return;
    setStatus(QString());
    setStatusSub(QString());
}

// Taking a new number overtakes whatever pass is still waiting, so two attempts never both
// navigate.
QCoro::Task<> LoadingPageViewModel::connect()
{
    co_await connectPass(++m_pass);
}

// Expects `pass` to be the newest number when called. There is no wait before the profile and
// address checks, so the first comparison is needed only after the server's answer.
QCoro::Task<> LoadingPageViewModel::connectPass(quint64 pass)
{
    // The integration component is only a stub on this platform, so there is nothing to ask it before connecting.
    setStatus(QString());
    setStatusSub(QString());
    setRetry(false);
    setActive(true);

    try {
        // Held for the whole attempt: isLocalHost() below is asked after a wait, and must speak of
        // the profile that was tried even if the settings have another by then.
        const std::shared_ptr<Models::ServerProfile> profile = m_settings->profile();
        if (!profile) {
            // Nothing to connect to (the profile went away since the pass began): the same road as at start.
            setActive(false);
            co_await m_delay(nothingToConnectPause);
            if (pass == m_pass)
                goToFirstRun();
            co_return;
        }

        if (!m_api->refreshSettings(*profile, QStringLiteral("en"))) {
            setStatus(text(invalidAddressKey));
            setStatusSub(text(invalidAddressSubKey));
            // Awaited rather than started on its own, so the attempt counts as running until the
            // first-run page is shown. The connect command therefore stays disabled for these five
            // seconds.
            co_await reloadPass(reloadPause, pass);
            co_return;
        }

        const std::optional<Models::Main::ServerInfo> info = co_await Providers::ServerProvider::getServerInfo();
        if (pass != m_pass)
            co_return;

        if (!info) {
            // A local address gets its own explanation in both lines; for other servers the second
            // line stays empty, as cleared at the top.
            if (profile->isLocalHost()) {
                setStatus(text(noConnectionLocalHostKey));
                setStatusSub(text(noConnectionLocalHostSubKey));
            } else {
                setStatus(text(noConnectionKey));
            }
            setActive(false);
            // The busy indicator stops at once, but the retry button follows 2.5 seconds later and
            // only if this pass is still the newest. The status text stays beside it.
            co_await m_delay(retryPause);
            if (pass == m_pass)
                setRetry(true);
            co_return;
        }

        if (info->_unauthorized) {
            setStatus(text(invalidKeyKey));
            co_await reloadPass(reloadPause, pass);
            co_return;
        }

        const Models::Version minVersion = m_updates->minVersion();
        const Models::Version maxVersion = m_updates->maxVersion();
        const QString serverVersion = info->version ? info->version->toString() : QString();
        // A server that reports no version counts as too old and is shown with an empty version.
        // Testing for it first also keeps the comparison from reading a missing value.
        if (!info->version || *info->version < minVersion) {
            setStatus(text(instanceNotSupportedKey, {serverVersion, minVersion.toString()}));
            co_await reloadPass(reloadPause, pass);
            co_return;
        }
        // Both ends of the range are allowed: with a range of 2 to 4, servers 2 and 4 pass, 1 is
        // stopped above and 5 here.
        if (maxVersion < *info->version) {
            setStatus(text(clientNotSupportedKey, {serverVersion}));
            setStatusSub(text(clientRangeKey, {minVersion.toString(), maxVersion.toString()}));
            co_await reloadPass(reloadPause, pass);
            co_return;
        }

        // Reached only by a server that passed the key and version checks, so a rejected one never
        // replaces the stored server information.
        m_api->setServerInfo(*info);
        m_api->controlFlags()->check(*info);
        // The server has just answered: the reload need not ask it about itself again.
        co_await m_archives->reloadArchives(false, true);
        if (pass != m_pass)
            co_return;
        setActive(false);
        m_platform->goToPage(Models::Pages::HostTab, Models::PagesTransition::DrillIn, QVariant());
    } catch (...) {
        // The error goes on to the page's handler; the busy indicator must not spin on behind it.
        if (pass == m_pass)
            setActive(false);
        throw;
    }
}

QCoro::Task<> LoadingPageViewModel::reload(double seconds)
{
    // Milliseconds up to a day's worth of years are plenty; anything beyond would overflow the conversion.
    if (std::isnan(seconds) || std::isinf(seconds) || seconds < 0 || seconds > 1e9)
        throw std::invalid_argument("the wait before the first-run page must be a number of seconds");
    // Rounds to whole milliseconds, 0.0015 seconds becoming 2. The current number is used without
    // taking a new one, so a running pass is not overtaken, while a pass begun during the wait
    // cancels this ending.
    co_await reloadPass(std::chrono::milliseconds(std::llround(seconds * 1000.0)), m_pass);
}

// Leaves the texts up for the wait so the user can read why the attempt failed, then clears them
// so they do not reappear when the page is next shown. An overtaken wait leaves both to the newer
// pass.
QCoro::Task<> LoadingPageViewModel::reloadPass(std::chrono::milliseconds wait, quint64 pass)
{
    setActive(false);
    co_await m_delay(wait);
    if (pass != m_pass)
        co_return;
    setStatus(QString());
    setStatusSub(QString());
    goToFirstRun();
}

void LoadingPageViewModel::change()
{
    // Comes first, so that every suspended pass finds its number outdated when it resumes. An
    // installation under way goes on, and its bar comes down when it returns.
    ++m_pass;
    setStatus(QString());
    setStatusSub(QString());
    setRetry(false);
    setActive(false);
    goToFirstRun();
}

// canConnect is the negation of this flag, hence its signal here.
void LoadingPageViewModel::setCommandRunning(bool running)
{
    if (m_commandRunning == running)
        return;
    m_commandRunning = running;
    Q_EMIT canConnectChanged();
}

// Static and given a guarded pointer, because the page may be destroyed before the attempt ends;
// the flag is then left alone.
QCoro::Task<> LoadingPageViewModel::runConnectCommand(QPointer<LoadingPageViewModel> self)
{
    co_await DetachedCommand::run(self->connect(), QStringLiteral("connect"));
    if (self)
        self->setCommandRunning(false);
}

void LoadingPageViewModel::connectCommand()
{
    if (m_commandRunning)
        return;
    // Set before the task starts: a QCoro task runs at once up to its first suspension, so an
    // attempt that ended immediately would otherwise clear the flag before it was set, leaving the
    // command disabled.
    setCommandRunning(true);
    // The task may be dropped: its coroutine runs on and frees itself when it ends.
    runConnectCommand(QPointer<LoadingPageViewModel>(this));
}

void LoadingPageViewModel::changeCommand()
{
    change();
}

} // namespace Tavrel::Shared::ViewModels
