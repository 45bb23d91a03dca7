#pragma once

#include <QMetaType>
#include <QString>

namespace Tavrel::Shared::Models::Main {

// One tag of an archive as the tag lists show it. Derived from the archive's tags text, never in JSON.
class ArchiveTagsGroupTag
{
    Q_GADGET
    Q_PROPERTY(QString fullTag MEMBER fullTag)
    Q_PROPERTY(QString tag MEMBER tag)
    // "namespace" is no keyword in QML: the views read the tag's namespace under its plain name.
    Q_PROPERTY(QString namespace MEMBER tagNamespace)

public:
    // The tag as written, trimmed, namespace included: what a tag search uses.
    QString fullTag;
    // The text after the first colon, not trimmed further (the whole tag when it has none); for the date
    // namespaces the local date text of the seconds it holds.
    QString tag;
    // The namespace of its group.
    QString tagNamespace;

    friend bool operator==(const ArchiveTagsGroupTag &, const ArchiveTagsGroupTag &) = default;
};

} // namespace Tavrel::Shared::Models::Main
