#pragma once

#include "Shared/Models/Main/BaseRegistry.h"

#include <QString>

namespace Tavrel::Shared::Models::Main {

// A registry the server knows, with its id and time stamps; its own members are written before the inherited ones.
class Registry : public BaseRegistry
{
public:
    QString id;
    int created = 0;
    int updated = 0;

    static const Json::Fields<Registry> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
