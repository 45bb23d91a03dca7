/*
 * Maps the answer for one tankoubon to JSON: a whole Tankoubon under "result", with the two counts
 * beside it as plain integers.
 */
#include "Shared/Models/Main/TankoubonsItem.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<TankoubonsItem> &TankoubonsItem::jsonFields()
{
    static const Json::Fields<TankoubonsItem> fields{
        Json::field("result", &TankoubonsItem::result),
        Json::field("filtered", &TankoubonsItem::filtered),
        Json::field("total", &TankoubonsItem::total),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
