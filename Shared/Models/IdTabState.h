#pragma once

#include "Shared/Models/TabState.h"

#include <QString>

namespace Tavrel::Shared::Models {

// A tab kind with the id of its archive (the archive editor's tab).
class IdTabState : public TabState
{
public:
    IdTabState() = default;
    IdTabState(Tab tab, const QString &id)
        : TabState(tab)
        , id(id)
    {
    }

    QString id;

    static const Json::Fields<IdTabState> &jsonFields();
};

} // namespace Tavrel::Shared::Models
