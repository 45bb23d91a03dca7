#pragma once

#include "tools/FakeServer/FakeRouteContext.h"

namespace Tavrel::Tools {

// Server-wide endpoints: /api/info, the database (statistics, backup, clean, "new" marks), the Shinobu worker,
// Minion jobs, plug-ins, thumbnail regeneration, the temporary folder, URL downloads, the web root, and the
// 404 for every other /api path. Install it last: its catch-all route must come after all others.
class ServerRoutes
{
public:
    static void install(FakeRouteContext &context);
};

} // namespace Tavrel::Tools
