/*
 * Ties the fields of an update check to their JSON keys: the version goes through
 * VersionConverter, and the fields of UpdateResult join the same table.
 */
#include "Shared/Models/CheckForUpdatesResult.h"

#include "Shared/Converters/VersionConverter.h"
#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models {

const Json::Fields<CheckForUpdatesResult> &CheckForUpdatesResult::jsonFields()
{
    static const Json::Fields<CheckForUpdatesResult> fields{
        Json::field("target", &CheckForUpdatesResult::target, Converters::VersionConverter{}),
        Json::field("link", &CheckForUpdatesResult::link),
        Json::base<UpdateResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models
