#pragma once

#include "Shared/Json/JsonFwd.h"

#include <QString>

namespace Tavrel::Shared::Models::Main {

// What a metadata plug-in proposes.
class PluginResultData
{
public:
    // Tags separated by commas.
    QString new_tags;
    // May be absent.
    QString title;
    // May be absent.
    QString summary;

    static const Json::Fields<PluginResultData> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
