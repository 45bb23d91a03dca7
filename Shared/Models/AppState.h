#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/TabState.h"

#include <QList>

#include <memory>

namespace Tavrel::Shared::Models {

// The session file of one profile: the open tabs' states in strip order. Elements are TabState or one of its
// derived states; reading gives each element its saved type back.
class AppState
{
public:
    QList<std::shared_ptr<TabState>> tabs;

    static const Json::Fields<AppState> &jsonFields();
};

} // namespace Tavrel::Shared::Models
