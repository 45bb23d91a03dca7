/*
 * Lends the settings view model a save dialog, so that it can ask for a backup's place without
 * knowing the UI.
 */
#include "Ui/Views/Content/Settings/ServerPage.h"

#include "Shared/Services/Service.h"
#include "Shared/ViewModels/SettingsPageViewModel.h"
#include "Ui/Services/FileDialogService.h"
#include "Ui/Views/Controls/ModernPageTab.h"

#include <utility>

namespace Tavrel::Ui::Views::Content::Settings {

ServerPage::ServerPage(QQuickItem *parent) : ModernBasePage(parent)
{
    // The function is static and holds no page, so the view model can still call it after this
    // page is destroyed.
    Shared::Services::Service::resolve<Shared::ViewModels::SettingsPageViewModel>()->setSaveLocation(
        &ServerPage::askBackupLocation);
}

QCoro::Task<QString> ServerPage::askBackupLocation(QString name, QString type)
{
    Services::SaveFileOptions options;
    options.suggestedName = std::move(name);
    options.defaultExtension = std::move(type);
    options.startFolder = QStandardPaths::DownloadLocation;
    co_return co_await Services::FileDialogService::saveFile(std::move(options));
}

} // namespace Tavrel::Ui::Views::Content::Settings
