#pragma once

#include "tools/FakeServer/FakeRouteContext.h"

namespace Tavrel::Tools {

// The /api/archives endpoints: list, metadata, thumbnails, page lists and pages, downloads, progress, the "new"
// mark, the table of contents and deletion.
class ArchiveRoutes
{
public:
    static void install(FakeRouteContext &context);
};

} // namespace Tavrel::Tools
