/*
 * Builds the editor's view model by handing the settings, archives and tabs services to the shared
 * tankoubon base and keeping the API and platform services itself.
 */
#include "Shared/ViewModels/TankoubonEditViewModel.h"

namespace Tavrel::Shared::ViewModels {

// Once the initialisers have run, api and platform are null, so code added to the body has to use
// m_api and m_platform.
TankoubonEditViewModel::TankoubonEditViewModel(std::shared_ptr<Services::SettingsService> settings,
                                               std::shared_ptr<Services::ArchivesService> archives,
                                               std::shared_ptr<Services::TabsService> tabs,
                                               std::shared_ptr<Services::ApiService> api,
                                               std::shared_ptr<Services::PlatformService> platform, QObject *parent)
    : TankoubonBaseViewModel(std::move(settings), std::move(archives), std::move(tabs), parent)
    , m_api(std::move(api))
    , m_platform(std::move(platform))
{
}

TankoubonEditViewModel::~TankoubonEditViewModel() = default;

} // namespace Tavrel::Shared::ViewModels
