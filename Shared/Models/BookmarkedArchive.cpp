/*
 * Builds bookmark records and names the three fields stored as JSON; the display number and the
 * bookmarked flag are computed, so they have no key.
 */
#include "Shared/Models/BookmarkedArchive.h"

#include "Shared/Json/Json.h"

#include <utility>

namespace Tavrel::Shared::Models {

BookmarkedArchive::BookmarkedArchive(QString archiveId, int bookmarkPage, int pages)
    : archiveID(std::move(archiveId))
    , page(bookmarkPage)
    , totalPages(pages)
{
}

BookmarkedArchive BookmarkedArchive::notBookmarked()
{
    // The count of -1 makes bookmarked() false, while page 0 still displays as 1.
    return BookmarkedArchive(QStringLiteral(""), 0, -1);
}

const Json::Fields<BookmarkedArchive> &BookmarkedArchive::jsonFields()
{
    static const Json::Fields<BookmarkedArchive> fields{
        Json::field("archiveID", &BookmarkedArchive::archiveID),
        Json::field("page", &BookmarkedArchive::page),
        Json::field("totalPages", &BookmarkedArchive::totalPages),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models
