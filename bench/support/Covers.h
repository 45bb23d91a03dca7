#pragma once

#include "Shared/Services/ImagesService.h"

#include <QByteArray>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace Tavrel::Bench {

// The covers of every id through the program's image service, all asked for at once as a grid of cards does;
// how many came.
inline QCoro::Task<int> coversThroughTheService(Shared::Services::ImagesService &images, QStringList ids)
{
    std::vector<QCoro::Task<std::optional<QByteArray>>> asking;
    asking.reserve(size_t(ids.size()));
    for (const QString &id : ids)
        asking.push_back(images.getThumbnailCached(id, 0));
    int arrived = 0;
    for (auto &task : asking) {
        const std::optional<QByteArray> bytes = co_await std::move(task);
        arrived += bytes && !bytes->isEmpty() ? 1 : 0;
    }
    co_return arrived;
}

} // namespace Tavrel::Bench
