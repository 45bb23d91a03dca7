/*
 * Takes shared ownership of the three services handed to a collection's view model, so they live
 * at least as long as it does; nothing is called on them during construction.
 */
#include "Shared/ViewModels/Base/CollectionBaseViewModel.h"

namespace Tavrel::Shared::ViewModels::Base {

CollectionBaseViewModel::CollectionBaseViewModel(std::shared_ptr<Services::SettingsService> settings,
                                                 std::shared_ptr<Services::ArchivesService> archives,
                                                 std::shared_ptr<Services::TabsService> tabs, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_archives(std::move(archives))
    , m_tabs(std::move(tabs))
{
}

CollectionBaseViewModel::~CollectionBaseViewModel() = default;

} // namespace Tavrel::Shared::ViewModels::Base
