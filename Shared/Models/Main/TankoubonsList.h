#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Main/Tankoubon.h"

#include <QList>

namespace Tavrel::Shared::Models::Main {

// A page of tankoubons, shaped like TankoubonsItem.
class TankoubonsList
{
public:
    QList<Tankoubon> result;
    int filtered = 0;
    int total = 0;

    static const Json::Fields<TankoubonsList> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
