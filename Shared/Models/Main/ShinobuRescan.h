#pragma once

#include "Shared/Models/Main/GenericApiResult.h"

namespace Tavrel::Shared::Models::Main {

// The answer to a rescan of the content folder: the worker's new process.
class ShinobuRescan : public GenericApiResult
{
public:
    int new_pid = 0;

    static const Json::Fields<ShinobuRescan> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
