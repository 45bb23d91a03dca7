#pragma once

#include "Shared/Models/Main/RegistryResult.h"

namespace Tavrel::Shared::Models::Main {

// The answer to a registry change: whether its index was cleared.
class RegistryUpdatedResult : public RegistryResult
{
public:
    bool index_cleared = false;

    static const Json::Fields<RegistryUpdatedResult> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
