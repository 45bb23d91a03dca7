#pragma once

#include "Shared/Models/CheckForUpdatesResult.h"
#include "Shared/Models/UpdateChangelog.h"
#include "Shared/Models/UpdateResult.h"
#include "Shared/Models/Version.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace Tavrel::Shared::Http {
class RestClient;
}

namespace Tavrel::Shared::Services {

class ISettingsStorageService;
class PlatformService;

// The program's update service: the range of server versions this client supports and the release notes of a
// program version, both from the maker's update web service, and the platform's own check for a newer program
// with its download and installation.
//
// The range starts as 0.9.10 to 0.9.81 in every run; updateSupportedRange() replaces it with the web service's
// answer and stores that in the local settings "MinVersion" and "MaxVersion", or, when the web service cannot
// be used, takes what an earlier run stored. Nothing here shows a notification or raises to the caller over the
// web service. Used on the UI thread, one call at a time; the service outlives its calls (it is a singleton of
// the container).
class UpdatesService : public QObject
{
    Q_OBJECT
    // Read by the updates page; fixed for the life of the service.
    Q_PROPERTY(bool canAutoUpdate READ canAutoUpdate CONSTANT)

public:
    using ProgressSink = std::function<void(double)>;

    // `serviceAddress` is the update web service's base address; when it is empty, the local setting
    // "UpdateServiceAddress" names it. No usable address makes no request at all: no release notes, and the
    // stored range.
    UpdatesService(std::shared_ptr<PlatformService> platform, std::shared_ptr<ISettingsStorageService> settings,
                   const QUrl &serviceAddress = defaultServiceAddress());
    virtual ~UpdatesService();

    UpdatesService(const UpdatesService &) = delete;
    UpdatesService &operator=(const UpdatesService &) = delete;

    // The program's update web service. There is none yet, so it is empty and nothing is ever asked.
    [[nodiscard]] static QUrl defaultServiceAddress();
    // HTTPS with a host, or plain HTTP to the loopback interface; never an address with user information.
    [[nodiscard]] static bool isTrustedAddress(const QUrl &address);
    [[nodiscard]] static QString compatPath() { return QStringLiteral("v1/tavrel/compat"); }
    [[nodiscard]] static QString changelogPath() { return QStringLiteral("v1/tavrel/upgrade/changelog"); }

    // Result true when a newer program exists; a failure comes back in errorCode and errorMessage.
    virtual QCoro::Task<Models::CheckForUpdatesResult> checkForUpdates() = 0;
    // Downloads and installs the update that the check found, reporting fractions from 0 to 1. On success an
    // implementation may end the running program.
    virtual QCoro::Task<Models::UpdateResult> downloadAndInstall(ProgressSink progress,
                                                                 Models::CheckForUpdatesResult update) = 0;
    // Whether the connect flow may check and install by itself at start.
    [[nodiscard]] virtual bool canAutoUpdate() const;

    // The release notes of a program version in the user interface's language. Any failure gives a record whose
    // name and content are both empty texts.
    QCoro::Task<Models::UpdateChangelog> getChangelog(Models::Version version);
    // Asks the web service for the range of servers this program version supports. A reply without both
    // bounds, or with the lower above the upper, counts as a failure: the range then comes from readVersion().
    QCoro::Task<> updateSupportedRange();

    // Reloads the range from the local settings. A stored text that is not a version keeps the current bound.
    void readVersion();

    [[nodiscard]] Models::Version minVersion() const { return m_minVersion; }
    [[nodiscard]] Models::Version maxVersion() const { return m_maxVersion; }

    // The two-letter ISO 639-1 code of the user interface's language; "en" when it has none (the C locale).
    [[nodiscard]] static QString uiLanguageCode();

protected:
    [[nodiscard]] const std::shared_ptr<PlatformService> &platform() const { return m_platform; }
    [[nodiscard]] const std::shared_ptr<ISettingsStorageService> &settings() const { return m_settings; }

private:
    [[nodiscard]] Models::Version programVersion() const;
    void storeRange();

    std::shared_ptr<PlatformService> m_platform;
    std::shared_ptr<ISettingsStorageService> m_settings;
    // None when there is no web service to ask.
    std::shared_ptr<Http::RestClient> m_client;
    Models::Version m_minVersion;
    Models::Version m_maxVersion;
};

} // namespace Tavrel::Shared::Services
