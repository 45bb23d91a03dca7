/*
 * Lists a parameter's JSON members; the type goes through EnumNameTable as a name such as
 * "String", not as its number 1.
 */
#include "Shared/Models/Main/PluginParameter.h"

#include "Shared/Json/Json.h"
#include "Shared/Models/EnumNameTable.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<PluginParameter> &PluginParameter::jsonFields()
{
    static const Json::Fields<PluginParameter> fields{
        Json::field("name", &PluginParameter::name),
        Json::field("desc", &PluginParameter::desc),
        Json::field("type", &PluginParameter::type, EnumNameTable{}),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
