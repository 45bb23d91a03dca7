#pragma once

#include "Shared/ViewModels/Base/CollectionBaseViewModel.h"

namespace Tavrel::Shared::ViewModels::Base {

// What every view of one category shares.
class CategoryBaseViewModel : public CollectionBaseViewModel
{
    Q_OBJECT

public:
    using CollectionBaseViewModel::CollectionBaseViewModel;
};

} // namespace Tavrel::Shared::ViewModels::Base
