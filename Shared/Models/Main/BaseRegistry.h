#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Main/RegistryProvider.h"

#include <QString>

namespace Tavrel::Shared::Models::Main {

// A source from which the server installs plug-ins. The address members are left out of the JSON while they are null.
class BaseRegistry
{
public:
    QString name;
    RegistryProvider provider = RegistryProvider::Github;
    QString url;
    QString gitRef;
    QString path;

    static const Json::Fields<BaseRegistry> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
