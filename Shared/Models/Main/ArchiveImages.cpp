/*
 * Ties the page paths to the key "pages" and names MinionJob as a base, so the job members are
 * described along with them.
 */
#include "Shared/Models/Main/ArchiveImages.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<ArchiveImages> &ArchiveImages::jsonFields()
{
    static const Json::Fields<ArchiveImages> fields{
        Json::field("pages", &ArchiveImages::pages),
        Json::base<MinionJob>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
