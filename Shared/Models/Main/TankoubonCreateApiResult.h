#pragma once

#include "Shared/Models/Main/GenericApiResult.h"

#include <QString>

namespace Tavrel::Shared::Models::Main {

// The answer to a tankoubon creation: the new tankoubon's id.
class TankoubonCreateApiResult : public GenericApiResult
{
public:
    QString tankoubon_id;

    static const Json::Fields<TankoubonCreateApiResult> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
