#pragma once

#include "Shared/Models/Main/GenericApiResult.h"
#include "Shared/Models/Main/MinionJob.h"

#include <QByteArray>

#include <optional>

namespace Tavrel::Shared::Models::Main {

// What a thumbnail request gave: the image as the server sent it (status 200), or the job the server started to
// make it (status 202), to be waited for before asking again. A 202 whose job did not decode leaves both empty
// and says why in `error`, for the caller to tell once it gives up.
class ThumbnailRequest
{
public:
    std::optional<MinionJob> job;
    std::optional<QByteArray> data;
    std::optional<GenericApiResult> error;
};

} // namespace Tavrel::Shared::Models::Main
