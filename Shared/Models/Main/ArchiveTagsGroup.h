#pragma once

#include "Shared/Models/Main/ArchiveTagsGroupTag.h"

#include <QList>
#include <QString>

namespace Tavrel::Shared::Models::Main {

// The tags of one namespace, in the order they stand in the archive's tags text.
class ArchiveTagsGroup
{
public:
    // As written before the first colon of its tags (so "Artist" and "artist" are two groups), or "other" for
    // the tags without one.
    QString tagNamespace;
    QList<ArchiveTagsGroupTag> tags;

    friend bool operator==(const ArchiveTagsGroup &, const ArchiveTagsGroup &) = default;
};

} // namespace Tavrel::Shared::Models::Main
