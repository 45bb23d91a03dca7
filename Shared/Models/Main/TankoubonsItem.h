#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Main/Tankoubon.h"

namespace Tavrel::Shared::Models::Main {

// The answer for one tankoubon, with the server's counts of its members (which we do not read).
class TankoubonsItem
{
public:
    Tankoubon result;
    int filtered = 0;
    int total = 0;

    static const Json::Fields<TankoubonsItem> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
