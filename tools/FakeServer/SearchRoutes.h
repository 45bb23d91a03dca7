#pragma once

#include "tools/FakeServer/FakeRouteContext.h"

namespace Tavrel::Tools {

// The /api/search endpoints: paged search, ids only, random picks and the search cache.
class SearchRoutes
{
public:
    static void install(FakeRouteContext &context);
};

} // namespace Tavrel::Tools
