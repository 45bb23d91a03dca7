#pragma once

#include "tools/FakeServer/FakeRouteContext.h"

namespace Tavrel::Tools {

// The /api/categories endpoints: list, create, read, update, delete, archive membership and the bookmark link.
class CategoryRoutes
{
public:
    static void install(FakeRouteContext &context);
};

} // namespace Tavrel::Tools
