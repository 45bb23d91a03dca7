#pragma once

#include "Shared/Models/Main/GenericApiResult.h"

namespace Tavrel::Shared::Models::Main {

// The answer of an operation that started a job on the server: the job's number, for the status request.
class MinionJob : public GenericApiResult
{
public:
    int job = 0;

    static const Json::Fields<MinionJob> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
