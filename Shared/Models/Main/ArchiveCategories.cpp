/*
 * Ties the category list to the key "categories" and names GenericApiResult as a base, so its
 * members belong to the same description.
 */
#include "Shared/Models/Main/ArchiveCategories.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<ArchiveCategories> &ArchiveCategories::jsonFields()
{
    static const Json::Fields<ArchiveCategories> fields{
        Json::field("categories", &ArchiveCategories::categories),
        Json::base<GenericApiResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
