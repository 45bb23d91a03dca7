/*
 * Describes a plug-in's JSON form and finishes the record after a read, when `onDeserialized`
 * derives `hasArg` and tidies the help text.
 */
#include "Shared/Models/Main/Plugin.h"

#include "Shared/Converters/BoolConverter.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/EnumNameTable.h"

namespace Tavrel::Shared::Models::Main {

// Works on `oneshot_arg` as the field table left it, so it has to follow the read. An empty text
// gives false; "Tag<br/>Limit" gives true and becomes two lines.
void Plugin::onDeserialized()
{
    hasArg = !oneshot_arg.isEmpty();
    // The server writes its help text for an HTML page.
    if (hasArg)
        oneshot_arg.replace(QLatin1String("<br/>"), QLatin1String("\n"));
}

const Json::Fields<Plugin> &Plugin::jsonFields()
{
    // `hasArg` is listed although it is derived: a value read through this entry is overwritten by
    // `onDeserialized`.
    static const Json::Fields<Plugin> fields{
        Json::field("author", &Plugin::author),
        Json::field("description", &Plugin::description),
        Json::field("icon", &Plugin::icon),
        Json::field("name", &Plugin::name),
        Json::field("namespace", &Plugin::_namespace),
        Json::field("oneshot_arg", &Plugin::oneshot_arg),
        Json::field("parameters", &Plugin::parameters),
        Json::field("type", &Plugin::type, EnumNameTable{}),
        Json::field("version", &Plugin::version),
        Json::field("login_from", &Plugin::login_from),
        Json::field("hidden", &Plugin::hidden, Converters::BoolConverter{}),
        Json::field("priority", &Plugin::priority),
        Json::field("registry", &Plugin::registry),
        Json::field("sha256", &Plugin::sha256),
        Json::field("hasArg", &Plugin::hasArg),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
