#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Main/TocEntry.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

namespace Tavrel::Shared::Models::Main {

// One library item as the server describes it. Its identity is `arcid`: two records with the same id are the
// same archive whatever their other members say.
class Archive
{
public:
    // Members the server sends, in its order; also the order of our metadata cache's index file.
    QString arcid;
    // Read and written through ArchiveNewConverter: old servers send text or null.
    bool isnew = false;
    QString extension;
    // All tags, separated by commas: "namespace:value" or bare.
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

    // Members derived from the server's (the tags parsed into groups, the rating, display texts) stay out of
    // the field table: they are never read from or written to JSON.

    // After every read of the record. The tag parse belongs here, before the progress fix.
    void onDeserialized();

    friend bool operator==(const Archive &a, const Archive &b) { return a.arcid == b.arcid; }

    static const Json::Fields<Archive> &jsonFields();
};

[[nodiscard]] inline size_t qHash(const Archive &archive, size_t seed = 0) noexcept
{
    return qHash(archive.arcid, seed);
}

} // namespace Tavrel::Shared::Models::Main
