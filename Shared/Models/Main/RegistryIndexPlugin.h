#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Main/PluginType.h"
#include "Shared/Models/Main/RegistryIndexPluginArtifact.h"
#include "Shared/Models/Version.h"

#include <QMap>
#include <QString>

namespace Tavrel::Shared::Models::Main {

// A plug-in in a registry's index, with every version it published.
class RegistryIndexPlugin
{
public:
    QString _namespace;
    PluginType type = PluginType::Login;
    // Keyed by version, written as its dotted text.
    QMap<Version, RegistryIndexPluginArtifact> versions;

    static const Json::Fields<RegistryIndexPlugin> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
