#pragma once

#include "Shared/Models/Main/GenericApiResult.h"

namespace Tavrel::Shared::Models::Main {

// The answer to a database clean-up: the counts the server reports.
class DatabaseCleanResult : public GenericApiResult
{
public:
    int deleted = 0;
    int unlinked = 0;

    static const Json::Fields<DatabaseCleanResult> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
