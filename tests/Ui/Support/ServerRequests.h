#pragma once

#include "tools/FakeServer/FakeLanraragiServer.h"

#include <QList>
#include <QString>

namespace Tavrel::Testing {

// The requests the fake server logged for this path (its query aside), oldest first.
[[nodiscard]] inline QList<Tools::FakeRequest> requestsTo(Tools::FakeLanraragiServer &server, const QString &path)
{
    QList<Tools::FakeRequest> found;
    for (const Tools::FakeRequest &request : server.http().requestLog()) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

} // namespace Tavrel::Testing
