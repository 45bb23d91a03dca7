#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Main/ArchiveTagsGroup.h"
#include "Shared/Models/Main/TocEntry.h"

#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

namespace Tavrel::Shared::Models::Main {

// One library item as the server describes it. Its identity is `arcid`: two records with the same id are the
// same archive whatever their other members say.
class Archive
{
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString filename MEMBER filename)
    Q_PROPERTY(QString extension MEMBER extension)
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(qint64 size MEMBER size)
    Q_PROPERTY(QString tagsClean READ tagsClean)
    Q_PROPERTY(QVariantList tagsGroups READ tagsGroupList)
    Q_PROPERTY(QString lastReadTimeString READ lastReadTimeString)

public:
    // Members the server sends, in its order; also the order of our metadata cache's index file.
    QString arcid;
    // Read and written through ArchiveNewConverter: old servers send text or null.
    bool isnew = false;
    QString extension;
    // All tags, separated by commas: "namespace:value" or bare. The empty text (not null) once parsed.
    QString tags;
    QString title;
    int pagecount = 0;
    // The page the reader reached, the first page being 1.
    int progress = 0;
    // Unix seconds.
    qint64 lastreadtime = 0;
    qint64 size = 0;
    QString filename;
    QString summary;
    QList<TocEntry> toc;

    // `progress` as the server sent it, before a 0 became 1: 0 says the archive was never read there, which a
    // local bookmark must not be questioned by. Not part of the JSON.
    int serverProgress = 0;

    // Derived from `tags` by updateTags(), never read from or written to JSON (input members of these names
    // are skipped like unknown ones).
    //
    // The number of stars (U+2B50) of the last "rating:" tag (any case), -1 without one.
    float rating = -1;

    // The tags without their namespaces, trimmed, joined by ", ".
    [[nodiscard]] QString tagsClean() const;
    // The tags by namespace: namespaces in the locale's collation order (case-sensitive), "other" (the tags
    // without a namespace) last.
    [[nodiscard]] QList<ArchiveTagsGroup> tagsGroups() const;
    // The same groups as the views iterate them: one ArchiveTagsGroup per entry.
    [[nodiscard]] QVariantList tagsGroupList() const;

    // An entry that stands for a tankoubon (whose id is `arcid`) rather than an archive: the server groups
    // tankoubons into its search results with the extension "tank".
    [[nodiscard]] bool isTank() const;
    // `lastreadtime` as local date text; the number itself when it lies outside the years 1 to 9999.
    [[nodiscard]] QString lastReadTimeString() const;

    // Parses `tags` again: rating, clean tags and groups follow it. Runs after every read; callers that change
    // `tags` in place run it again.
    void updateTags();

    // After every read of the record: the tag parse, then the progress fix.
    void onDeserialized();

    friend bool operator==(const Archive &a, const Archive &b) { return a.arcid == b.arcid; }

    static const Json::Fields<Archive> &jsonFields();

private:
    // The tags text that the last parse ran on, shared with `tags` (which may change afterwards). Decoding a
    // library of 100 000 archives should not pay for the groups and clean tags of every card: only the rating is
    // taken at once, the rest is made from this text on each call (a card or page asks once), which also leaves
    // nothing to guard when several threads read the same record.
    QString m_parsedTags;
};

[[nodiscard]] inline size_t qHash(const Archive &archive, size_t seed = 0) noexcept
{
    return qHash(archive.arcid, seed);
}

} // namespace Tavrel::Shared::Models::Main
