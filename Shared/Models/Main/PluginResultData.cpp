/*
 * Ties a metadata plug-in's three proposals to their JSON names; `new_tags` stays one
 * comma-separated string here and is not split into a list.
 */
#include "Shared/Models/Main/PluginResultData.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<PluginResultData> &PluginResultData::jsonFields()
{
    static const Json::Fields<PluginResultData> fields{
        Json::field("new_tags", &PluginResultData::new_tags),
        Json::field("title", &PluginResultData::title),
        Json::field("summary", &PluginResultData::summary),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
