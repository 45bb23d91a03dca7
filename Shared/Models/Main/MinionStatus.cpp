/*
 * Pairs each member of a job report with its JSON name, in one table that is built on the first
 * call and shared afterwards.
 */
#include "Shared/Models/Main/MinionStatus.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<MinionStatus> &MinionStatus::jsonFields()
{
    // No GenericApiResult base here: the report has no `operation` or `success`, and its `error`
    // is kept as raw JSON instead of going through the HTML decoding that the `error` of the other
    // answers gets. A member added to the class must be listed here too, or it keeps its default
    // whatever the server sends.
    static const Json::Fields<MinionStatus> fields{
        Json::field("args", &MinionStatus::args),
        Json::field("attempts", &MinionStatus::attempts),
        Json::field("children", &MinionStatus::children),
        Json::field("created", &MinionStatus::created),
        Json::field("delayed", &MinionStatus::delayed),
        Json::field("expires", &MinionStatus::expires),
        Json::field("finished", &MinionStatus::finished),
        Json::field("id", &MinionStatus::id),
        Json::field("lax", &MinionStatus::lax),
        Json::field("notes", &MinionStatus::notes),
        Json::field("parents", &MinionStatus::parents),
        Json::field("priority", &MinionStatus::priority),
        Json::field("queue", &MinionStatus::queue),
        Json::field("result", &MinionStatus::result),
        Json::field("error", &MinionStatus::error),
        Json::field("retried", &MinionStatus::retried),
        Json::field("retries", &MinionStatus::retries),
        Json::field("started", &MinionStatus::started),
        Json::field("state", &MinionStatus::state),
        Json::field("task", &MinionStatus::task),
        Json::field("time", &MinionStatus::time),
        Json::field("worker", &MinionStatus::worker),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
