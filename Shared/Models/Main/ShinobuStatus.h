#pragma once

#include "Shared/Models/Main/GenericApiResult.h"

namespace Tavrel::Shared::Models::Main {

// The state of the server's background worker. A pid of 0 means the state is unknown, whatever `is_alive` says.
class ShinobuStatus : public GenericApiResult
{
public:
    bool is_alive = false;
    int pid = 0;

    static const Json::Fields<ShinobuStatus> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
