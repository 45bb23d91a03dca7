#pragma once

#include "Shared/Services/UpdatesService.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace Tavrel::Shared::Services {
class SettingsService;
}

namespace Tavrel::Ui::Services {

// The desktop's updater: the program ships as one AppImage file per processor, and the nightly feed (its base
// address is the local setting "UpdateFeedAddress", empty while the maker has none) names the newest build with
// its file and the file's SHA-256. An installation streams the build into a file beside the running one, checks
// its digest and its AppImage header, gives it the running file's permission bits and renames it over that file,
// so a failure at any step leaves the old program where it was and runnable; then the application saves the
// session, starts the new file and closes. The release notes and the supported server range stay the base's.
//
// Only HTTPS feeds are asked (plain HTTP only on the loopback interface), and every download stays on the feed's
// origin. One installation at a time. Used on the UI thread; the file work runs on workers.
class NightlyAppImageUpdatesService : public Shared::Services::UpdatesService
{
    Q_OBJECT

public:
    NightlyAppImageUpdatesService(std::shared_ptr<Shared::Services::PlatformService> platform,
                                  std::shared_ptr<Shared::Services::ISettingsStorageService> storage,
                                  std::shared_ptr<Shared::Services::SettingsService> settings,
                                  const QUrl &serviceAddress = defaultServiceAddress());
    ~NightlyAppImageUpdatesService() override;

    // A newer build names its version in `target`. No feed address: no update, and nobody is asked.
    QCoro::Task<Shared::Models::CheckForUpdatesResult> checkForUpdates() override;
    // Reports 0.1 (digest known), 0.4 (downloaded), 0.6 (digest right) and 1.0 (in place). On success the program
    // is on its way out.
    QCoro::Task<Shared::Models::UpdateResult> downloadAndInstall(ProgressSink progress,
                                                                 Shared::Models::CheckForUpdatesResult update) override;
    [[nodiscard]] bool canAutoUpdate() const override { return true; }

    [[nodiscard]] bool installing() const { return m_installing; }

    [[nodiscard]] static QString versionPath() { return QStringLiteral("projects/tvr/linux/nightly/version"); }
    [[nodiscard]] static QString programPath(const QString &architecture);
    [[nodiscard]] static QString digestPath(const QString &architecture);
    // "x86_64" or "aarch64" for the processor this runs on; none where no build exists.
    [[nodiscard]] static std::optional<QString> architecture();
    // HTTPS with a host, or HTTP to the loopback interface; never an address with user information.
    [[nodiscard]] static bool isAllowedFeed(const QUrl &address);
    // The file that "APPIMAGE" names with its links resolved, when it is a regular file of this user that
    // starts as an AppImage does; none otherwise.
    [[nodiscard]] static std::optional<QString> runningAppImage();
    // Whether the file starts with the ELF magic and the AppImage magic after it.
    [[nodiscard]] static bool hasAppImageMagic(const QString &path);
    // Where a build is downloaded to before it replaces `program`: beside it, hidden.
    [[nodiscard]] static QString downloadPathFor(const QString &program);

    // The largest program file taken from the feed.
    static constexpr qint64 maxProgramSize = qint64(1) << 30;

private:
    [[nodiscard]] std::optional<QUrl> feedAddress() const;
    [[nodiscard]] Shared::Models::UpdateResult installFailure(int code, const QString &reason) const;

    std::shared_ptr<Shared::Services::SettingsService> m_settings;
    bool m_installing = false;
};

} // namespace Tavrel::Ui::Services
