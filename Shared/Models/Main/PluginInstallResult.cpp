/*
 * Lays out an installation's outcome: the plug-in's own details, then `operation`, `success` and
 * `error` through the base entry, so that their names and converters stay defined in one place.
 */
#include "Shared/Models/Main/PluginInstallResult.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<PluginInstallResult> &PluginInstallResult::jsonFields()
{
    static const Json::Fields<PluginInstallResult> fields{
        Json::field("name", &PluginInstallResult::name),
        Json::field("namespace", &PluginInstallResult::_namespace),
        Json::field("version", &PluginInstallResult::version),
        Json::field("registry", &PluginInstallResult::registry),
        Json::field("sha256", &PluginInstallResult::sha256),
        Json::base<GenericApiResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
