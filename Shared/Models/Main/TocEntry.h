#pragma once

#include "Shared/Json/JsonFwd.h"

#include <QString>

namespace Tavrel::Shared::Models::Main {

// One chapter of an archive's table of contents.
class TocEntry
{
public:
    QString name;
    // The page where the chapter begins.
    int page = 0;

    static const Json::Fields<TocEntry> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
