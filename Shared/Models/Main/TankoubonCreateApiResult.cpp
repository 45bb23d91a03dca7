/*
 * Maps the new tankoubon's id to its JSON key and adds the GenericApiResult mapping, so one table
 * covers derived and inherited members.
 */
#include "Shared/Models/Main/TankoubonCreateApiResult.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<TankoubonCreateApiResult> &TankoubonCreateApiResult::jsonFields()
{
    static const Json::Fields<TankoubonCreateApiResult> fields{
        Json::field("tankoubon_id", &TankoubonCreateApiResult::tankoubon_id),
        Json::base<GenericApiResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
