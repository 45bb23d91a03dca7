#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Version.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace Tavrel::Shared::Models::Main {

// One published version of a plug-in in a registry's index.
class RegistryIndexPluginArtifact
{
public:
    QString artifact;
    QString author;
    QString description;
    QString name;
    QDateTime published_at{QDate(1, 1, 1), QTime(0, 0), Qt::UTC};
    QString sha256;
    Version version;

    static const Json::Fields<RegistryIndexPluginArtifact> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
