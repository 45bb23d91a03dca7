#pragma once

#include "Shared/Models/BookmarkedArchive.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>

namespace Tavrel::Ui::Services {

// The file the bookmarks tab exports a profile's bookmarks to and imports them from: one compact JSON array of
// {"archiveID","page","totalPages"} objects in the profile's order, UTF-8 without a byte-order mark. Reading
// follows the program's JSON rules (any letter case, numbers also as text, a byte-order mark skipped, a
// missing member left at its default) and takes only what a profile can hold: a document that is not an array
// of such objects fails whole, an entry without an archive id is dropped, and of two entries for one archive
// the first stays.
class BookmarksFile
{
public:
    struct ReadResult
    {
        QList<Shared::Models::BookmarkedArchive> bookmarks;
        QString error; // empty when the file was read

        [[nodiscard]] bool ok() const { return error.isEmpty(); }
    };

    [[nodiscard]] static QByteArray write(const QList<std::shared_ptr<Shared::Models::BookmarkedArchive>> &bookmarks);
    [[nodiscard]] static ReadResult read(QByteArrayView json);

    // Writes the profile's bookmarks to `path` through a save file: the file is whole or untouched. Gives the
    // error text, empty on success.
    [[nodiscard]] static QString writeFile(const QString &path,
                                           const QList<std::shared_ptr<Shared::Models::BookmarkedArchive>> &bookmarks);
    [[nodiscard]] static ReadResult readFile(const QString &path);

    // The file name an export proposes for a profile: "bookmarks " and the profile's name without the
    // characters a file name cannot hold.
    [[nodiscard]] static QString suggestedName(const QString &profileName);
};

} // namespace Tavrel::Ui::Services
