/*
 * Describes a started job's answer in JSON: the job number first, then the members that every
 * answer shares.
 */
#include "Shared/Models/Main/MinionJob.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<MinionJob> &MinionJob::jsonFields()
{
    static const Json::Fields<MinionJob> fields{
        Json::field("job", &MinionJob::job),
        Json::base<GenericApiResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
