#pragma once

#include "Shared/Json/JsonFwd.h"

#include <QString>

namespace Tavrel::Shared::Models::Main {

// A request to install a plug-in from a registry. No request sends it yet.
class PluginInstall
{
public:
    QString _namespace;
    QString registry;
    // May be absent: the latest.
    QString version;
    bool forced = false;

    static const Json::Fields<PluginInstall> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
