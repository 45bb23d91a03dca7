/*
 * Carries a registry's index together with the success flag and error text of the refresh.
 */
#pragma once

#include "Shared/Models/Main/GenericApiResult.h"
#include "Shared/Models/Main/RegistryIndex.h"

#include <optional>

namespace Tavrel::Shared::Models::Main {

// A registry's refreshed index.
class RegistryRefreshResult : public GenericApiResult
{
public:
    // Empty when no index was read, which is not the same as an index without plug-ins.
    std::optional<RegistryIndex> index;

    static const Json::Fields<RegistryRefreshResult> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
