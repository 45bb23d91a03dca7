#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Main/RegistryIndexPlugin.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QTime>

namespace Tavrel::Shared::Models::Main {

// A registry's index of plug-ins.
class RegistryIndex
{
public:
    QDateTime generated_at{QDate(1, 1, 1), QTime(0, 0), Qt::UTC};
    // The index format's number, not a plug-in version.
    int version = 0;
    // Keyed by the plug-in's namespace.
    QMap<QString, RegistryIndexPlugin> plugins;

    static const Json::Fields<RegistryIndex> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
