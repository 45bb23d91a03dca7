/*
 * Builds the view model for the hidden pairs, keeping the settings service and a hit list that
 * belongs to the object itself.
 */
#include "Shared/ViewModels/Tools/DeduplicatorHiddenViewModel.h"

namespace Tavrel::Shared::ViewModels::Tools {

DeduplicatorHiddenViewModel::DeduplicatorHiddenViewModel(std::shared_ptr<Services::SettingsService> settings,
                                                         QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{
}

DeduplicatorHiddenViewModel::~DeduplicatorHiddenViewModel() = default;

} // namespace Tavrel::Shared::ViewModels::Tools
