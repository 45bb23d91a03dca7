#pragma once

#include "Shared/ViewModels/Base/UiDelay.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace Tavrel::Shared::Services {
class ApiService;
class ArchivesService;
class IBrannockService;
class ISettingsStorageService;
class PlatformService;
class SettingsService;
class UpdatesService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels {

// The loading page: initialises the services once, installs an update when allowed to, and connects to the
// current profile's server, ending on the host page, on the first-run page after a short pause, or here with
// the retry button when the server could not be reached.
//
// One instance per process, on the UI thread; texts and flags carry over between passes and each pass resets
// what it uses. A pass that the user overtakes ("Change profile", another pass) stops at its next step without
// touching the texts or the page, so a late answer never takes the user somewhere they have left.
class LoadingPageViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QString statusSub READ statusSub WRITE setStatusSub NOTIFY statusSubChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool updating READ updating WRITE setUpdating NOTIFY updatingChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(bool retry READ retry WRITE setRetry NOTIFY retryChanged)
    // False while the connect command's attempt runs.
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY canConnectChanged)

public:
    LoadingPageViewModel(std::shared_ptr<Services::SettingsService> settings,
                         std::shared_ptr<Services::PlatformService> platform, std::shared_ptr<Services::ApiService> api,
                         std::shared_ptr<Services::ArchivesService> archives,
                         std::shared_ptr<Services::UpdatesService> updates,
                         std::shared_ptr<Services::ISettingsStorageService> storage,
                         std::shared_ptr<Services::IBrannockService> brannock, QObject *parent = nullptr);
    ~LoadingPageViewModel() override;

    // How the pauses wait; UiDelay::timer() unless a test hands in its own.
    void setDelay(UiDelay::Function delay);

    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &status);
    [[nodiscard]] QString statusSub() const { return m_statusSub; }
    void setStatusSub(const QString &statusSub);
    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] bool updating() const { return m_updating; }
    void setUpdating(bool updating);
    [[nodiscard]] double progress() const { return m_progress; }
    void setProgress(double progress);
    [[nodiscard]] bool retry() const { return m_retry; }
    void setRetry(bool retry);
    [[nodiscard]] bool canConnect() const { return !m_commandRunning; }

    // The whole start-up pass; the loading page runs it each time it is shown. What the service initialisation,
    // the update service or the archive reload raise ends the pass and reaches the caller.
    QCoro::Task<> startup();
    // One connection attempt to the current profile (the retry button), without update check or range query.
    QCoro::Task<> connect();
    // The ending of a failed attempt: a pause of that many seconds, then the texts cleared and the first-run
    // page. Raises std::invalid_argument for a NaN, infinite or negative wait, before anything changes.
    QCoro::Task<> reload(double seconds);
    // "Change profile": clears the texts and shows the first-run page at once.
    Q_INVOKABLE void change();

    // The view's commands. A connect while an attempt is under way is ignored, like a second press of the
    // retry button.
    Q_INVOKABLE void connectCommand();
    Q_INVOKABLE void changeCommand();

    // The localised texts this page shows.
    static constexpr const char *invalidAddressKey = "Pages/LoadingPage/InvalidAddress";
    static constexpr const char *invalidAddressSubKey = "Pages/LoadingPage/InvalidAddressSub";
    static constexpr const char *noConnectionKey = "Pages/LoadingPage/NoConnection";
    static constexpr const char *noConnectionLocalHostKey = "Pages/LoadingPage/NoConnectionLocalHost";
    static constexpr const char *noConnectionLocalHostSubKey = "Pages/LoadingPage/NoConnectionLocalHostSub";
    static constexpr const char *invalidKeyKey = "Pages/LoadingPage/InvalidKey";
    static constexpr const char *instanceNotSupportedKey = "Pages/LoadingPage/InstanceNotSupported";
    static constexpr const char *clientNotSupportedKey = "Pages/LoadingPage/ClientNotSupported";
    static constexpr const char *clientRangeKey = "Pages/LoadingPage/ClientRange";
    static constexpr const char *updateErrorCodeKey = "Pages/LoadingPage/UpdateErrorCode";

    static constexpr std::chrono::milliseconds failedInstallPause{3000};
    static constexpr std::chrono::milliseconds retryPause{2500};
    static constexpr std::chrono::milliseconds reloadPause{5000};
    static constexpr std::chrono::milliseconds nothingToConnectPause{500};

Q_SIGNALS:
    void statusChanged();
    void statusSubChanged();
    void activeChanged();
    void updatingChanged();
    void progressChanged();
    void retryChanged();
    void canConnectChanged();

private:
    [[nodiscard]] QString text(const char *key, const QStringList &arguments = {}) const;
    QCoro::Task<> installUpdate(quint64 pass);
    QCoro::Task<> connectPass(quint64 pass);
    QCoro::Task<> reloadPass(std::chrono::milliseconds wait, quint64 pass);
    void goToFirstRun();
    void setCommandRunning(bool running);
    static QCoro::Task<> runConnectCommand(QPointer<LoadingPageViewModel> self);

    std::shared_ptr<Services::SettingsService> m_settings;
    std::shared_ptr<Services::PlatformService> m_platform;
    std::shared_ptr<Services::ApiService> m_api;
    std::shared_ptr<Services::ArchivesService> m_archives;
    std::shared_ptr<Services::UpdatesService> m_updates;
    std::shared_ptr<Services::ISettingsStorageService> m_storage;
    std::shared_ptr<Services::IBrannockService> m_brannock;
    UiDelay::Function m_delay;

    QString m_status;
    QString m_statusSub;
    bool m_active = false;
    bool m_updating = false;
    double m_progress = 0;
    bool m_retry = false;

    // Bumped by every pass and by change(); a pass goes on only while it holds the newest number.
    quint64 m_pass = 0;
    bool m_commandRunning = false;
};

} // namespace Tavrel::Shared::ViewModels
