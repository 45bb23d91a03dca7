#pragma once

#include "tools/FakeServer/FakeRouteContext.h"

namespace Tavrel::Tools {

// The /api/tankoubons endpoints: list, create and rename, read (bare and with full data), update, delete,
// membership, thumbnail and progress.
class TankoubonRoutes
{
public:
    static void install(FakeRouteContext &context);
};

} // namespace Tavrel::Tools
