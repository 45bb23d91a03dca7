#pragma once

#include "Shared/Models/Main/Category.h"
#include "Shared/Models/Main/GenericApiResult.h"

#include <QList>

namespace Tavrel::Shared::Models::Main {

// The categories an archive belongs to.
class ArchiveCategories : public GenericApiResult
{
public:
    QList<Category> categories;

    static const Json::Fields<ArchiveCategories> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
