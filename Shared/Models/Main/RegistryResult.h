#pragma once

#include "Shared/Models/Main/GenericApiResult.h"

#include <QString>

namespace Tavrel::Shared::Models::Main {

// An answer about one registry, by id. The base of the answers that carry more.
class RegistryResult : public GenericApiResult
{
public:
    QString id;

    static const Json::Fields<RegistryResult> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
