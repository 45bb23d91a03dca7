/*
 * Gives each id of the pair its own JSON key, so left and right stay distinguishable there
 * although equality ignores their order.
 */
#include "Shared/Models/Main/ArchiveHit.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<ArchiveHit> &ArchiveHit::jsonFields()
{
    static const Json::Fields<ArchiveHit> fields{
        Json::field("left", &ArchiveHit::left),
        Json::field("right", &ArchiveHit::right),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
