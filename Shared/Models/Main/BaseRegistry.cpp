/*
 * Describes a plug-in source for JSON, where the member gitRef goes by the key "ref".
 */
#include "Shared/Models/Main/BaseRegistry.h"

#include "Shared/Json/Json.h"
#include "Shared/Models/EnumNameTable.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<BaseRegistry> &BaseRegistry::jsonFields()
{
    // Omission depends on null, not on empty: a QString set to "" is not null, so clearing an
    // address that way does not meet the condition.
    static const Json::Fields<BaseRegistry> fields{
        Json::field("name", &BaseRegistry::name),
        Json::field("provider", &BaseRegistry::provider, EnumNameTable{}),
        Json::field("url", &BaseRegistry::url, Json::Omit::WhenNull),
        Json::field("ref", &BaseRegistry::gitRef, Json::Omit::WhenNull),
        Json::field("path", &BaseRegistry::path, Json::Omit::WhenNull),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
