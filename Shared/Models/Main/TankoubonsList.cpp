/*
 * Maps a page of tankoubons to JSON with the same three keys as TankoubonsItem, except that
 * "result" holds a list here.
 */
#include "Shared/Models/Main/TankoubonsList.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<TankoubonsList> &TankoubonsList::jsonFields()
{
    static const Json::Fields<TankoubonsList> fields{
        Json::field("result", &TankoubonsList::result),
        Json::field("filtered", &TankoubonsList::filtered),
        Json::field("total", &TankoubonsList::total),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
