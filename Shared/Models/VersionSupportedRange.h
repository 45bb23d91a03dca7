#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Version.h"

#include <optional>

namespace Tavrel::Shared::Models {

// The range of LANraragi server versions this client supports, as the update web service answers it
// ("minSupported", "maxSupported"). A member the reply lacks stays empty.
struct VersionSupportedRange
{
    std::optional<Version> minSupported;
    std::optional<Version> maxSupported;

    friend bool operator==(const VersionSupportedRange &, const VersionSupportedRange &) = default;

    static const Json::Fields<VersionSupportedRange> &jsonFields();
};

} // namespace Tavrel::Shared::Models
