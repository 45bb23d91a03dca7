/*
 * Ties the category's id to the key "category_id", whose spelling the member shares, and adds the
 * members of GenericApiResult.
 */
#include "Shared/Models/Main/CategoryId.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<CategoryId> &CategoryId::jsonFields()
{
    static const Json::Fields<CategoryId> fields{
        Json::field("category_id", &CategoryId::category_id),
        Json::base<GenericApiResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
