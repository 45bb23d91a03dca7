#pragma once

#include "Shared/ViewModels/Base/CollectionBaseViewModel.h"

namespace Tavrel::Shared::ViewModels::Base {

// What every view of one tankoubon shares.
class TankoubonBaseViewModel : public CollectionBaseViewModel
{
    Q_OBJECT

public:
    using CollectionBaseViewModel::CollectionBaseViewModel;
};

} // namespace Tavrel::Shared::ViewModels::Base
