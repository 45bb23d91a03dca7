#pragma once

#include "Shared/Models/Enums.h"

#include <QString>

namespace Tavrel::Shared::Extensions {

class OrderExtensions
{
public:
    OrderExtensions() = delete;

    // The server's name of a sort order: "asc", "desc", and "" for a number that is neither.
    [[nodiscard]] static QString string(Models::Order order);
};

} // namespace Tavrel::Shared::Extensions
