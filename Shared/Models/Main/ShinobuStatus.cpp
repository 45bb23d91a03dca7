/*
 * Describes the worker's state: `is_alive` goes through BoolConverter, which also takes 0/1 or
 * text, and `pid` keeps its default 0, the mark of an unknown state, until one is read.
 */
#include "Shared/Models/Main/ShinobuStatus.h"

#include "Shared/Converters/BoolConverter.h"
#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<ShinobuStatus> &ShinobuStatus::jsonFields()
{
    static const Json::Fields<ShinobuStatus> fields{
        Json::field("is_alive", &ShinobuStatus::is_alive, Converters::BoolConverter{}),
        Json::field("pid", &ShinobuStatus::pid),
        Json::base<GenericApiResult>(),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
