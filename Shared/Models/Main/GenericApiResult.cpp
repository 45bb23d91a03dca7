#include "Shared/Models/Main/GenericApiResult.h"

#include "Shared/Converters/BoolConverter.h"
#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<GenericApiResult> &GenericApiResult::jsonFields()
{
    static const Json::Fields<GenericApiResult> fields{
        Json::field("operation", &GenericApiResult::operation),
        Json::field("success", &GenericApiResult::success, Converters::BoolConverter{}),
        Json::field("error", &GenericApiResult::error),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
