/*
 * Holds the service handle given at construction and reports changes of the typed address.
 */
#include "Shared/ViewModels/Tools/RegistryManagerViewModel.h"

namespace Tavrel::Shared::ViewModels::Tools {

RegistryManagerViewModel::RegistryManagerViewModel(std::shared_ptr<Services::ApiService> api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
{
}

RegistryManagerViewModel::~RegistryManagerViewModel() = default;

void RegistryManagerViewModel::setRegistryUrl(const QString &value)
{
    // Equal text emits nothing, so a two-way binding settles after one round.
    if (m_registryUrl == value)
        return;
    m_registryUrl = value;
    Q_EMIT registryUrlChanged();
}

} // namespace Tavrel::Shared::ViewModels::Tools
