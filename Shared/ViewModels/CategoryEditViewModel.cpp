/*
 * Holds the edited category name and announces it only when it really changes; the new name is
 * stored before the signal, so listeners read the current value.
 */
#include "Shared/ViewModels/CategoryEditViewModel.h"

namespace Tavrel::Shared::ViewModels {

CategoryEditViewModel::CategoryEditViewModel(std::shared_ptr<Services::ApiService> api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
{
}

CategoryEditViewModel::~CategoryEditViewModel() = default;

void CategoryEditViewModel::setName(const QString &value)
{
    if (m_name == value)
        return;
    m_name = value;
    Q_EMIT nameChanged();
}

} // namespace Tavrel::Shared::ViewModels
