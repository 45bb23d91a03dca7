#pragma once

#include "Shared/Models/Main/ArchiveTagsGroupTag.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

namespace Tavrel::Shared::Models::Main {

// The tags of one namespace, in the order they stand in the archive's tags text.
class ArchiveTagsGroup
{
    Q_GADGET
    // "namespace" is no keyword in QML: the views read the group's namespace under its plain name.
    Q_PROPERTY(QString namespace MEMBER tagNamespace)
    Q_PROPERTY(QVariantList tags READ tagList WRITE setTagList)

public:
    // As written before the first colon of its tags (so "Artist" and "artist" are two groups), or "other" for
    // the tags without one.
    QString tagNamespace;
    QList<ArchiveTagsGroupTag> tags;

    // The tags as the views iterate them: one ArchiveTagsGroupTag per entry.
    [[nodiscard]] QVariantList tagList() const
    {
        QVariantList list;
        list.reserve(tags.size());
        for (const ArchiveTagsGroupTag &tag : tags)
            list.append(QVariant::fromValue(tag));
        return list;
    }
    // Entries that hold no tag are left out rather than read as empty tags.
    void setTagList(const QVariantList &list)
    {
        QList<ArchiveTagsGroupTag> read;
        read.reserve(list.size());
        for (const QVariant &entry : list) {
            if (entry.metaType() == QMetaType::fromType<ArchiveTagsGroupTag>())
                read.append(entry.value<ArchiveTagsGroupTag>());
        }
        tags = std::move(read);
    }

    friend bool operator==(const ArchiveTagsGroup &, const ArchiveTagsGroup &) = default;
};

} // namespace Tavrel::Shared::Models::Main
