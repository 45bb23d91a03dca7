/*
 * Puts the new worker's process id ahead of the shared answer members; it stays 0 if nothing is
 * read into it.
 */
#include "Shared/Models/Main/ShinobuRescan.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<ShinobuRescan> &ShinobuRescan::jsonFields()
{
    static const Json::Fields<ShinobuRescan> fields{
        Json::field("new_pid", &ShinobuRescan::new_pid),
        Json::base<GenericApiResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
