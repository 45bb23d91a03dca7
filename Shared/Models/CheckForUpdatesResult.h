#pragma once

#include "Shared/Models/UpdateResult.h"
#include "Shared/Models/Version.h"

#include <QString>

#include <optional>

namespace Tavrel::Shared::Models {

// A check for a newer program: result tells whether one exists.
struct CheckForUpdatesResult : UpdateResult
{
    // The version of the available update, when the updater knows it.
    std::optional<Version> target;
    QString link;

    friend bool operator==(const CheckForUpdatesResult &, const CheckForUpdatesResult &) = default;

    static const Json::Fields<CheckForUpdatesResult> &jsonFields();
};

} // namespace Tavrel::Shared::Models
