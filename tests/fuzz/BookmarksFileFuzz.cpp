// An imported bookmarks file, then exported again.

#include "Ui/Services/BookmarksFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using Tavrel::Shared::Models::BookmarkedArchive;
using Tavrel::Ui::Services::BookmarksFile;

// A file that fails to read ends the run there. One that reads goes through write() too, which
// takes shared pointers where read() gives plain values, so each bookmark is copied into an object
// of its own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Tavrel::Fuzz::ensureApplication();
    const BookmarksFile::ReadResult read = BookmarksFile::read(Tavrel::Fuzz::bytes(data, size));
    if (read.ok()) {
        QList<std::shared_ptr<BookmarkedArchive>> bookmarks;
        for (const BookmarkedArchive &bookmark : read.bookmarks)
            bookmarks.append(std::make_shared<BookmarkedArchive>(bookmark));
        (void)BookmarksFile::write(bookmarks);
    }
    return 0;
}
