#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Tavrel::Shared::Services {

// What the thumbnail folder holds as far as the image service knows, so that a thumbnail it has never stored
// goes to the server at once instead of waiting for a disk read that can only find nothing. Unknown at first
// (anything may be there); known once the folder was listed or emptied, and from then on kept up to date by
// every file the service writes.
//
// Keys are kept as 64-bit hashes: a cache of 100 000 files costs a megabyte or two rather than its strings. A
// collision only means one disk read that finds nothing, then the download. Any thread.
class ThumbnailFolderIndex
{
public:
    // Unknown, or the key was listed or added since.
    [[nodiscard]] bool mayHold(const QString &key) const;
    [[nodiscard]] bool isKnown() const;

    // The folder was listed: known from now on, holding these keys and any added before or since (a write may
    // land while the listing runs).
    void listed(const QStringList &keys);
    // A cache file was written. Also kept while unknown, for the listing to come.
    void add(const QString &key);
    // The folder was emptied: known, holding nothing.
    void emptied();
    // What the folder holds can no longer be told (a deletion failed part-way): anything may be there again.
    void forget();

private:
    [[nodiscard]] static quint64 hashOf(const QString &key);

    mutable QMutex m_mutex;
    QSet<quint64> m_hashes;
    bool m_known = false;
};

} // namespace Tavrel::Shared::Services
