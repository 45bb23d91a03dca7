/*
 * Ties both clean-up counts to their keys and adds the members of GenericApiResult.
 */
#include "Shared/Models/Main/DatabaseCleanResult.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<DatabaseCleanResult> &DatabaseCleanResult::jsonFields()
{
    // Built once, on the first call, even if several threads arrive together; later calls return
    // the same table.
    static const Json::Fields<DatabaseCleanResult> fields{
        Json::field("deleted", &DatabaseCleanResult::deleted),
        Json::field("unlinked", &DatabaseCleanResult::unlinked),
        Json::base<GenericApiResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
