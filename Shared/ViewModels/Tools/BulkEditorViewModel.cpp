/*
 * Builds the bulk editor's view model, which keeps the API service and starts with two
 * default-constructed lists.
 */
#include "Shared/ViewModels/Tools/BulkEditorViewModel.h"

namespace Tavrel::Shared::ViewModels::Tools {

BulkEditorViewModel::BulkEditorViewModel(std::shared_ptr<Services::ApiService> api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
{
}

BulkEditorViewModel::~BulkEditorViewModel() = default;

} // namespace Tavrel::Shared::ViewModels::Tools
