/*
 * Handles the two actions on the profiles file, moving it and showing its folder, as coroutines
 * that the click methods start detached. Neither coroutine uses a member of the object, so both
 * can finish after it is destroyed.
 */
#include "Ui/Views/Content/Settings/ProfilesLocation.h"

#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Shared/ViewModels/SettingsPageViewModel.h"
#include "Ui/Services/FileDialogService.h"

#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace Tavrel::Ui::Views::Content::Settings {

using Shared::Services::Service;
using Shared::Services::SettingsService;
using Shared::ViewModels::DetachedCommand;
using Shared::ViewModels::SettingsPageViewModel;

ProfilesLocation::ProfilesLocation(QObject *parent) : QObject(parent) {}

QCoro::Task<> ProfilesLocation::change()
{
    // The page may be gone when the dialog answers; the view model is the process's own.
    const std::shared_ptr<SettingsPageViewModel> data = Service::resolve<SettingsPageViewModel>();
    Services::SaveFileOptions options;
    options.suggestedName = SettingsService::profilesFileName();
    options.defaultExtension = QStringLiteral("json");
    options.startFolder = QStandardPaths::DocumentsLocation;
    options.title = QStringLiteral("Profiles save location");
    const QString path = co_await Services::FileDialogService::saveFile(std::move(options));
    // An empty path means no file was chosen, and the location stays as it is.
    if (path.isEmpty())
        co_return;
    co_await data->changeProfilesLocation(path);
}

QCoro::Task<> ProfilesLocation::openFolder()
{
    const auto settings = Service::resolve<SettingsService>();
    const auto platform = Service::resolve<Shared::Services::PlatformService>();
    // absolutePath drops the file name: for "/home/u/data/profiles.json" it gives "/home/u/data".
    const QString folder = QFileInfo(settings->profilesPathLocation()).absolutePath();
    // fromLocalFile makes a file: URL of the path and escapes what a URL cannot hold as it is,
    // which parsing the bare path as a URL would not do.
    co_await platform->openInBrowser(QUrl::fromLocalFile(folder));
}

void ProfilesLocation::changeClick()
{
    // The click returns at once while the dialog is open; the text names the work for the detached
    // run.
    DetachedCommand::run(change(), QStringLiteral("choosing the profiles file"));
}

void ProfilesLocation::openFolderClick()
{
    DetachedCommand::run(openFolder(), QStringLiteral("opening the profiles folder"));
}

} // namespace Tavrel::Ui::Views::Content::Settings
