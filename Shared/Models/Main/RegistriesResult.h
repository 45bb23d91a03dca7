#pragma once

#include "Shared/Models/Main/GenericApiResult.h"
#include "Shared/Models/Main/Registry.h"

#include <QList>

#include <optional>

namespace Tavrel::Shared::Models::Main {

// The registries the server knows. Null in the input leaves no list at all; a missing member keeps the empty list.
class RegistriesResult : public GenericApiResult
{
public:
    std::optional<QList<Registry>> registries{QList<Registry>()};

    static const Json::Fields<RegistriesResult> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
