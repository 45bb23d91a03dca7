/*
 * Adds a whole registry record to an answer that otherwise carries just an id.
 */
#pragma once

#include "Shared/Models/Main/Registry.h"
#include "Shared/Models/Main/RegistryResult.h"

#include <optional>

namespace Tavrel::Shared::Models::Main {

// A registry's details.
class RegistryMetadataResult : public RegistryResult
{
public:
    // Empty until a registry is read into it, so test it before use.
    std::optional<Registry> registry;

    static const Json::Fields<RegistryMetadataResult> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
