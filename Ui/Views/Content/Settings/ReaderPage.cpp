/*
 * Connects the reader settings in QML to the services: colours pass through one converter in both
 * directions, and changes go straight to the settings service or the current profile.
 */
#include "Ui/Views/Content/Settings/ReaderPage.h"

#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ControlFlags.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Ui/App.h"
#include "Ui/Converters/StringToColorConverter.h"
#include "Ui/Views/Controls/ModernPageTab.h"

namespace Tavrel::Ui::Views::Content::Settings {

using namespace Shared::Services;
using Converters::StringToColorConverter;

ReaderPage::ReaderPage(QQuickItem *parent) : ModernBasePage(parent)
{
    const auto api = Service::resolve<ApiService>();
    // Stays false without a service or control flags; flags that arrive later do not change it for
    // this page.
    m_bookmarkRowsEnabled = api && api->controlFlags() && api->controlFlags()->v0940Edit();
}

QColor ReaderPage::readColour(const QString &text)
{
    return StringToColorConverter::read(text);
}

QString ReaderPage::writeColour(const QColor &colour)
{
    return StringToColorConverter::format(colour);
}

void ReaderPage::pickReaderBackground(const QColor &colour)
{
    // The settings keep the colour as text, while the app, if there is one, gets the colour
    // itself.
    Service::resolve<SettingsService>()->setReaderBackground(writeColour(colour));
    if (App *app = App::instance())
        app->setCustomReaderBackground(colour);
}

void ReaderPage::setSynchronizeBookmarks(bool value)
{
    const auto settings = Service::resolve<SettingsService>();
    const std::shared_ptr<Shared::Models::ServerProfile> profile = settings->profile();
    // Writing the value the profile already has causes no save.
    if (!profile || profile->synchronizeBookmarks() == value)
        return;
    profile->setSynchronizeBookmarks(value);
    settings->requestProfileSave();
}

} // namespace Tavrel::Ui::Views::Content::Settings
