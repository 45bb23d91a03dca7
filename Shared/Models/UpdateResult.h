#pragma once

#include "Shared/Json/JsonFwd.h"

#include <QString>

namespace Tavrel::Shared::Models {

// The outcome of an update operation (a check, or a download and installation).
struct UpdateResult
{
    // True on success; for a check: an update is available.
    bool result = false;
    // 0 when not set.
    int errorCode = 0;
    // Null when not set.
    QString errorMessage;

    friend bool operator==(const UpdateResult &, const UpdateResult &) = default;

    static const Json::Fields<UpdateResult> &jsonFields();
};

} // namespace Tavrel::Shared::Models
