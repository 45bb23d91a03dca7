#pragma once

#include "Shared/Models/Main/GenericApiResult.h"

#include <QString>

namespace Tavrel::Shared::Models::Main {

// The outcome of a plug-in installation. No request returns it yet.
class PluginInstallResult : public GenericApiResult
{
public:
    QString name;
    QString _namespace;
    QString version;
    QString registry;
    QString sha256;

    static const Json::Fields<PluginInstallResult> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
