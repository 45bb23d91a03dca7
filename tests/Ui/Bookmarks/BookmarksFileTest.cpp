/*
 * Pins down the JSON form of a profile's bookmarks: the exact bytes written, what the reader
 * accepts or refuses, how files are replaced, and the file name suggested for a profile. Records
 * go in through profileList, which builds the list of shared pointers the writer takes, and come
 * back through described as "id:page/total" strings, so that a mismatch prints as readable text.
 * Failure is reported in the returned value: a read result has ok() and an error text, and
 * writeFile returns a text that is empty on success.
 */
#include "Ui/Services/BookmarksFile.h"

#include "tests/Ui/Support/PermissionsBind.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace Tavrel::Testing {

using Shared::Models::BookmarkedArchive;
using Ui::Services::BookmarksFile;

namespace {

// Each record is copied into a shared object of its own, so the list does not depend on the
// caller's temporaries. The order is kept, which the tests for written order rely on.
QList<std::shared_ptr<BookmarkedArchive>> profileList(const QList<BookmarkedArchive> &records)
{
    QList<std::shared_ptr<BookmarkedArchive>> list;
    for (const BookmarkedArchive &record : records)
        list.append(std::make_shared<BookmarkedArchive>(record));
    return list;
}

// The records as (id, page, total) triples, so that a failure shows them all.
QStringList described(const QList<BookmarkedArchive> &records)
{
    QStringList out;
    for (const BookmarkedArchive &record : records)
        out << QStringLiteral("%1:%2/%3").arg(record.archiveID).arg(record.page).arg(record.totalPages);
    return out;
}

} // namespace

// The comparison is byte for byte, so the member order, the missing spaces and the escapes all
// count. A null id is written as JSON null, and a page or total of 0 is still written out.
TEST(BookmarksFile, WritesCompactMembersInOrder)
{
    struct Case
    {
        const char *what;
        QList<BookmarkedArchive> records;
        QByteArray expected;
    };
    const QList<Case> cases{
        {"no bookmarks", {}, QByteArrayLiteral("[]")},
        {"one bookmark", {BookmarkedArchive(QStringLiteral("abc"), 3, 20)},
         QByteArrayLiteral(R"([{"archiveID":"abc","page":3,"totalPages":20}])")},
        {"in the profile's order",
         {BookmarkedArchive(QStringLiteral("zz"), 0, 1), BookmarkedArchive(QStringLiteral("aa"), 12, 40)},
         QByteArrayLiteral(R"([{"archiveID":"zz","page":0,"totalPages":1},{"archiveID":"aa","page":12,"totalPages":40}])")},
        {"an id without one", {BookmarkedArchive(QString(), 1, 2)},
         QByteArrayLiteral(R"([{"archiveID":null,"page":1,"totalPages":2}])")},
        // The program's JSON escapes the HTML-sensitive characters as numbers.
        {"text that needs escapes", {BookmarkedArchive(QStringLiteral("a\"b<"), 0, 0)},
         QByteArrayLiteral(R"([{"archiveID":"a\u0022b\u003C","page":0,"totalPages":0}])")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BookmarksFile::write(profileList(c.records)), c.expected) << c.what;
}

// The reader is lenient about single entries: a missing number reads as 0, and an entry whose id
// is missing, null or empty is left out while the rest stay. Of two entries for one archive the
// first wins whole, in its own place: d at 1/9, e, then d at 5 gives "d:1/9", "e:0/0".
TEST(BookmarksFile, ReadsWhatItWroteAndWhatOthersMayWrite)
{
    struct Case
    {
        const char *what;
        QByteArray json;
        QStringList expected;
    };
    const QList<Case> cases{
        {"round trip", BookmarksFile::write(profileList({BookmarkedArchive(QStringLiteral("b"), 4, 9),
                                                         BookmarkedArchive(QStringLiteral("a"), 0, 3)})),
         {QStringLiteral("b:4/9"), QStringLiteral("a:0/3")}},
        {"empty list", QByteArrayLiteral("[]"), {}},
        {"any letter case", QByteArrayLiteral(R"([{"ARCHIVEID":"x","Page":2,"totalpages":5}])"), {QStringLiteral("x:2/5")}},
        {"numbers as text", QByteArrayLiteral(R"([{"archiveID":"x","page":"7","totalPages":"8"}])"),
         {QStringLiteral("x:7/8")}},
        {"page missing", QByteArrayLiteral(R"([{"archiveID":"x","totalPages":5}])"), {QStringLiteral("x:0/5")}},
        {"only an id", QByteArrayLiteral(R"([{"archiveID":"x"}])"), {QStringLiteral("x:0/0")}},
        {"unknown members", QByteArrayLiteral(R"([{"archiveID":"x","page":1,"totalPages":2,"title":"T","bookmarked":true}])"),
         {QStringLiteral("x:1/2")}},
        {"byte-order mark", QByteArrayLiteral("\xEF\xBB\xBF[{\"archiveID\":\"x\",\"page\":1,\"totalPages\":2}]"),
         {QStringLiteral("x:1/2")}},
        {"indented", QByteArrayLiteral("[\n  {\n    \"archiveID\": \"x\",\n    \"page\": 1\n  }\n]\n"),
         {QStringLiteral("x:1/0")}},
        {"entries without an id dropped",
         QByteArrayLiteral(R"([{"page":1},{"archiveID":null,"page":2},{"archiveID":"","page":3},{"archiveID":"k","page":4}])"),
         {QStringLiteral("k:4/0")}},
        {"the first of two for one archive stays",
         QByteArrayLiteral(R"([{"archiveID":"d","page":1,"totalPages":9},{"archiveID":"e"},{"archiveID":"d","page":5}])"),
         {QStringLiteral("d:1/9"), QStringLiteral("e:0/0")}},
    };
    for (const Case &c : cases) {
        const BookmarksFile::ReadResult result = BookmarksFile::read(c.json);
        // Dropped and duplicate entries are no error, so ok() has to hold for those cases too.
        EXPECT_TRUE(result.ok()) << c.what << ": " << result.error.toStdString();
        EXPECT_EQ(described(result.bookmarks), c.expected) << c.what;
    }
}

// One bad entry refuses the whole document, even after a good one, as in the list of an object and
// a null. The line to the lenient cases is fine: a missing page is 0 but a null page is refused,
// "7" counts as a number but "three" does not, and a null id drops its entry while the number 5 as
// an id fails everything. 99999999999 is past the 2147483647 that a 32-bit int holds.
TEST(BookmarksFile, RefusesWhatIsNoListOfBookmarks)
{
    const QList<QByteArray> documents{
        QByteArray(),
        QByteArrayLiteral("not json"),
        QByteArrayLiteral("null"),
        QByteArrayLiteral(R"({"archiveID":"x","page":1,"totalPages":2})"),
        QByteArrayLiteral(R"("bookmarks")"),
        QByteArrayLiteral("42"),
        QByteArrayLiteral("[1, 2]"),
        QByteArrayLiteral(R"(["x"])"),
        QByteArrayLiteral("[null]"),
        QByteArrayLiteral(R"([{"archiveID":"x"}, null])"),
        QByteArrayLiteral("[[]]"),
        QByteArrayLiteral(R"([{"archiveID":5}])"),
        QByteArrayLiteral(R"([{"archiveID":"x","page":"three"}])"),
        QByteArrayLiteral(R"([{"archiveID":"x","page":1.5}])"),
        QByteArrayLiteral(R"([{"archiveID":"x","page":99999999999}])"),
        QByteArrayLiteral(R"([{"archiveID":"x","page":null}])"),
        QByteArrayLiteral(R"([{"archiveID":"x"},])"),
    };
    for (const QByteArray &json : documents) {
        const BookmarksFile::ReadResult result = BookmarksFile::read(json);
        EXPECT_FALSE(result.ok()) << json.toStdString();
        // No entries may come along with an error, or a caller could take half a document for the
        // full list.
        EXPECT_TRUE(result.bookmarks.isEmpty()) << json.toStdString();
    }
}

TEST(BookmarksFile, FilesAreWrittenWholeOrLeftAsTheyWere)
{
    // The X's are replaced to make a unique name, and the folder is deleted with its contents when
    // this object goes out of scope.
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/bookmarks-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("bookmarks Fake.json"));
    const auto list = profileList({BookmarkedArchive(QStringLiteral("abc"), 3, 20)});
    EXPECT_TRUE(BookmarksFile::writeFile(path, list).isEmpty());
    const BookmarksFile::ReadResult back = BookmarksFile::readFile(path);
    EXPECT_TRUE(back.ok());
    EXPECT_EQ(described(back.bookmarks), QStringList{QStringLiteral("abc:3/20")});

    // Without write permission on the folder, no entry can be created, renamed or removed in it,
    // though the file inside can still be read.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        // The refused writes are tried only while the bind is active, and the inner block ends its
        // life before the permissions are given back.
        PermissionsBind bind;
        ASSERT_TRUE(bind.active());
        // An empty list is used here because it would show: had it replaced the file, the read at
        // the end would give no bookmarks instead of "abc:3/20".
        EXPECT_FALSE(BookmarksFile::writeFile(path, profileList({})).isEmpty());
        EXPECT_FALSE(BookmarksFile::writeFile(folder.filePath(QStringLiteral("new.json")), list).isEmpty());
    }
    // Write permission has to be back before the folder object is destroyed, since removing the
    // files needs it.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Hidden files are listed as well, so a temporary file left behind by a refused write would
    // fail this, as would a partly made new.json.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("bookmarks Fake.json")});
    EXPECT_EQ(described(BookmarksFile::readFile(path).bookmarks), QStringList{QStringLiteral("abc:3/20")});

    // A missing file is an error, not an empty list, and the text has to name the file.
    const BookmarksFile::ReadResult missing = BookmarksFile::readFile(folder.filePath(QStringLiteral("absent.json")));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.contains(QStringLiteral("absent.json"))) << missing.error.toStdString();
}

// Slash and the null character, which a Unix file name cannot hold, are dropped without a
// replacement, so "a/b" gives "bookmarks ab". Colons, dots and spaces stay. An empty profile name
// leaves no trailing space.
TEST(BookmarksFile, SuggestedNames)
{
    struct Case
    {
        QString profile;
        QString expected;
    };
    const QList<Case> cases{
        {QStringLiteral("Home"), QStringLiteral("bookmarks Home")},
        {QStringLiteral("a/b"), QStringLiteral("bookmarks ab")},
        {QStringLiteral("x") + QChar(0) + QStringLiteral("y"), QStringLiteral("bookmarks xy")},
        {QStringLiteral("my server: 192.168.1.2"), QStringLiteral("bookmarks my server: 192.168.1.2")},
        {QString(), QStringLiteral("bookmarks")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BookmarksFile::suggestedName(c.profile), c.expected) << c.profile.toStdString();
}

} // namespace Tavrel::Testing
