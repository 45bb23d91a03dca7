/*
 * Maps an update's result, error code and error message to JSON keys spelled like the members, in
 * one table built on first use.
 */
#include "Shared/Models/UpdateResult.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models {

const Json::Fields<UpdateResult> &UpdateResult::jsonFields()
{
    static const Json::Fields<UpdateResult> fields{
        Json::field("result", &UpdateResult::result),
        Json::field("errorCode", &UpdateResult::errorCode),
        Json::field("errorMessage", &UpdateResult::errorMessage),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models
