#include "Ui/Services/BookmarksFile.h"

#include "Shared/Json/Json.h"
#include "Shared/Services/FileAccessError.h"
#include "Ui/Services/FileDialogService.h"
#include "Ui/Services/FilesService.h"

#include <QSet>

namespace Tavrel::Ui::Services {

using Shared::Models::BookmarkedArchive;

QByteArray BookmarksFile::write(const QList<std::shared_ptr<BookmarkedArchive>> &bookmarks)
{
    QList<BookmarkedArchive> records;
    records.reserve(bookmarks.size());
    for (const auto &bookmark : bookmarks) {
        if (bookmark)
            records.append(*bookmark);
    }
    return Shared::Json::write(records);
}

BookmarksFile::ReadResult BookmarksFile::read(QByteArrayView json)
{
    ReadResult result;
    // Each element as a record or nothing, so that a null among the bookmarks is told apart from an object
    // that only lacks members.
    Shared::Json::Result<QList<std::optional<BookmarkedArchive>>> parsed =
        Shared::Json::read<QList<std::optional<BookmarkedArchive>>>(json);
    if (parsed.failed()) {
        result.error = parsed.error();
        return result;
    }
    if (!parsed.ok()) {
        result.error = QStringLiteral("The file holds null, not a list of bookmarks.");
        return result;
    }
    QSet<QString> seen;
    const QList<std::optional<BookmarkedArchive>> entries = parsed.take();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!entries[i]) {
            result.bookmarks.clear();
            result.error = QStringLiteral("Entry %1 of the list is null, not a bookmark.").arg(i);
            return result;
        }
        const BookmarkedArchive &bookmark = *entries[i];
        // A bookmark stands for an archive: one without an id is nothing a profile can hold, and a second one
        // for the same archive would be two records of one bookmark.
        if (bookmark.archiveID.isEmpty() || seen.contains(bookmark.archiveID))
            continue;
        seen.insert(bookmark.archiveID);
        result.bookmarks.append(bookmark);
    }
    return result;
}

QString BookmarksFile::writeFile(const QString &path, const QList<std::shared_ptr<BookmarkedArchive>> &bookmarks)
{
    try {
        FilesService::writeFileNow(path, write(bookmarks), Shared::Services::FileMode::Default);
    } catch (const Shared::Services::FileAccessError &error) {
        return QStringLiteral("Cannot write \"%1\": %2").arg(path, error.reason());
    }
    return QString();
}

BookmarksFile::ReadResult BookmarksFile::readFile(const QString &path)
{
    try {
        return read(FilesService::readFileBytesNow(path));
    } catch (const Shared::Services::FileAccessError &error) {
        ReadResult result;
        result.error = QStringLiteral("Cannot read \"%1\": %2").arg(path, error.reason());
        return result;
    }
}

QString BookmarksFile::suggestedName(const QString &profileName)
{
    return FileDialogService::sanitizeFileName(QStringLiteral("bookmarks ") + profileName,
                                               QStringLiteral("bookmarks"));
}

} // namespace Tavrel::Ui::Services
