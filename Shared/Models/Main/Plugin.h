#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Main/PluginParameter.h"
#include "Shared/Models/Main/PluginType.h"

#include <QList>
#include <QString>

namespace Tavrel::Shared::Models::Main {

// A plug-in the server runs. Metadata plug-ins propose tags, a title and a summary for an archive.
class Plugin
{
public:
    QString author;
    QString description;
    // A data URI.
    QString icon;
    QString name;
    // The identifier sent as "plugin" when it runs.
    QString _namespace;
    // What its one-shot argument is for; the server's <br/> become line feeds.
    QString oneshot_arg;
    QList<PluginParameter> parameters;
    PluginType type = PluginType::Login;
    QString version;
    QString login_from;
    bool hidden = false;
    int priority = 0;
    QString registry;
    QString sha256;
    // Whether it takes a one-shot argument: set from `oneshot_arg` after every read, whatever the input said.
    bool hasArg = false;

    [[nodiscard]] QString toString() const { return name; }

    void onDeserialized();

    static const Json::Fields<Plugin> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
