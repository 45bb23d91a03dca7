/*
 * Binds the JSON members minSupported and maxSupported to the two optional versions through
 * VersionConverter. The table is a function-local static, built on the first call and shared by
 * later ones.
 */
#include "Shared/Models/VersionSupportedRange.h"

#include "Shared/Converters/VersionConverter.h"
#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models {

const Json::Fields<VersionSupportedRange> &VersionSupportedRange::jsonFields()
{
    static const Json::Fields<VersionSupportedRange> fields{
        Json::field("minSupported", &VersionSupportedRange::minSupported, Converters::VersionConverter{}),
        Json::field("maxSupported", &VersionSupportedRange::maxSupported, Converters::VersionConverter{}),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models
