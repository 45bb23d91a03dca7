/*
 * Ties the id and file name of the deletion answer to JSON beside the GenericApiResult members; a
 * member added to the class needs its own entry here.
 */
#include "Shared/Models/Main/DeleteArchiveResult.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<DeleteArchiveResult> &DeleteArchiveResult::jsonFields()
{
    static const Json::Fields<DeleteArchiveResult> fields{
        Json::field("id", &DeleteArchiveResult::id),
        Json::field("filename", &DeleteArchiveResult::filename),
        Json::base<GenericApiResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
