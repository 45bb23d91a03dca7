/*
 * Describes a category for JSON, with "pinned" going through BoolConverter instead of the default
 * handling of a bool.
 */
#include "Shared/Models/Main/Category.h"

#include "Shared/Converters/BoolConverter.h"
#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<Category> &Category::jsonFields()
{
    // isDynamic() has no entry because it is computed from `search` on each call.
    static const Json::Fields<Category> fields{
        Json::field("archives", &Category::archives),
        Json::field("id", &Category::id),
        Json::field("name", &Category::name),
        Json::field("pinned", &Category::pinned, Converters::BoolConverter{}),
        Json::field("search", &Category::search),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
