/*
 * Gives an install request its JSON names; `_namespace` has its underscore because `namespace` is
 * a C++ keyword, and the JSON name goes without it.
 */
#include "Shared/Models/Main/PluginInstall.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<PluginInstall> &PluginInstall::jsonFields()
{
    static const Json::Fields<PluginInstall> fields{
        Json::field("namespace", &PluginInstall::_namespace),
        Json::field("registry", &PluginInstall::registry),
        Json::field("version", &PluginInstall::version),
        Json::field("forced", &PluginInstall::forced),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
