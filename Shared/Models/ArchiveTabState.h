#pragma once

#include "Shared/Models/IdTabState.h"

#include <QStringList>

#include <optional>

namespace Tavrel::Shared::Models {

// An archive tab: `id` is the archive, `page` the last page of the reader's current spread (counted from 0;
// none when no spread is current), `wasOpen` whether the reader was shown, and `next` the ids of the group the
// tab was opened with, in order, so that previous and next still work after a restore.
class ArchiveTabState : public IdTabState
{
public:
    ArchiveTabState()
        : IdTabState(Tab::Archive, QString())
    {
    }
    ArchiveTabState(const QString &id, std::optional<int> page, bool wasOpen, const QStringList &next)
        : IdTabState(Tab::Archive, id)
        , page(page)
        , wasOpen(wasOpen)
        , next(next)
    {
    }

    std::optional<int> page;
    bool wasOpen = false;
    QStringList next;

    static const Json::Fields<ArchiveTabState> &jsonFields();
};

} // namespace Tavrel::Shared::Models
