#pragma once

#include "Shared/Json/JsonFwd.h"

#include <QHashFunctions>
#include <QObject>
#include <QString>

namespace Tavrel::Shared::Models {

// A local bookmark of a profile: the archive, the page reached and the archive's page count when it was made. The
// profile's list holds them by pointer, so the reader and the archive card change one record in place, on the UI
// thread; work on another thread puts a changed copy into the profile instead (ServerProfile::setBookmarks).
class BookmarkedArchive
{
    Q_GADGET
    Q_PROPERTY(QString archiveID MEMBER archiveID)
    Q_PROPERTY(int page MEMBER page)
    Q_PROPERTY(int totalPages MEMBER totalPages)
    Q_PROPERTY(int bookmarkProgressDisplay READ bookmarkProgressDisplay)
    Q_PROPERTY(bool bookmarked READ bookmarked)

public:
    QString archiveID;
    int page = 0;       // counted from 0
    int totalPages = 0; // below 0 on the stand-in for an archive without a bookmark

    BookmarkedArchive() = default;
    BookmarkedArchive(QString archiveId, int bookmarkPage, int pages);

    // The stand-in that an archive without a bookmark shows.
    [[nodiscard]] static BookmarkedArchive notBookmarked();

    [[nodiscard]] int bookmarkProgressDisplay() const { return page + 1; }
    [[nodiscard]] bool bookmarked() const { return totalPages >= 0; }

    friend bool operator==(const BookmarkedArchive &a, const BookmarkedArchive &b)
    {
        return a.archiveID == b.archiveID;
    }

    static const Json::Fields<BookmarkedArchive> &jsonFields();
};

[[nodiscard]] inline size_t qHash(const BookmarkedArchive &bookmark, size_t seed = 0) noexcept
{
    return qHash(bookmark.archiveID, seed);
}

} // namespace Tavrel::Shared::Models
