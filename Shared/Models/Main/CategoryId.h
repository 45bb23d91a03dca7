#pragma once

#include "Shared/Models/Main/GenericApiResult.h"

#include <QString>

namespace Tavrel::Shared::Models::Main {

// The answer of the bookmark-link requests: the category concerned (empty text when there is none).
class CategoryId : public GenericApiResult
{
public:
    QString category_id;

    static const Json::Fields<CategoryId> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
