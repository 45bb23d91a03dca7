/*
 * Checks an Archive's way through JSON: reading a server's list in its looser forms, refusing
 * malformed members, and writing the members in a fixed order. It also pins down that two records
 * are equal when their arcid is. Reading and writing are not mirror images, since a progress of 0
 * is written as 0 but read back as 1.
 */
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/Archive.h"

#include <QSet>

#include <gtest/gtest.h>

using Tavrel::Shared::Models::Main::Archive;
namespace Json = Tavrel::Shared::Json;

namespace {

// What a 0.9.81 server sends for `api/archives`, with the looser forms of older servers mixed in.
const char *const reply = R"([
  {"arcid": "28697b96f0ac5858be2c8e9cd8ab5fed41bd4d92", "extension": "zip", "filename": "Ghost in the Shell 01",
   "isnew": true, "lastreadtime": 1600000000, "pagecount": 246, "progress": 12, "size": 84512395,
   "summary": "A summary", "tags": "artist:shirow masamune, date_added:1600000000, Action",
   "title": "Ghost in the Shell 1.5 - Human-Error Processor vol01ch01 Single Cell",
   "toc": [{"name": "Chapter 1", "page": 1}, {"name": "Chapter 2", "page": 120}]},
  {"arcid": "e4c422fd10943dc169e3489a38cdbf57101a5f7e", "extension": "cbz", "filename": "b", "isnew": "block",
   "lastreadtime": "0", "pagecount": "20", "progress": 0, "size": "1024", "summary": null, "tags": "",
   "title": "B"},
  {"arcid": "TANK_1589141306", "extension": ".tank", "isnew": "none", "pagecount": 40, "tags": "series:x",
   "title": "A tank"},
  {"arcid": "f00", "isnew": null}
])";

} // namespace

TEST(ArchiveTest, DecodesTheServersArchiveList)
{
    auto result = Json::read<QList<Archive>>(QByteArrayView(reply));
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    // A reference into result, which therefore has to stay alive for the rest of the test.
    const QList<Archive> &archives = result.value();
    ASSERT_EQ(archives.size(), 4);

    const Archive &first = archives[0];
    EXPECT_EQ(first.arcid, QStringLiteral("28697b96f0ac5858be2c8e9cd8ab5fed41bd4d92"));
    EXPECT_TRUE(first.isnew);
    EXPECT_EQ(first.extension, QStringLiteral("zip"));
    EXPECT_EQ(first.tags, QStringLiteral("artist:shirow masamune, date_added:1600000000, Action"));
    EXPECT_EQ(first.pagecount, 246);
    EXPECT_EQ(first.progress, 12);
    EXPECT_EQ(first.lastreadtime, 1600000000);
    EXPECT_EQ(first.size, 84512395);
    EXPECT_EQ(first.summary, QStringLiteral("A summary"));
    ASSERT_EQ(first.toc.size(), 2);
    EXPECT_EQ(first.toc[1].name, QStringLiteral("Chapter 2"));
    EXPECT_EQ(first.toc[1].page, 120);

    const Archive &second = archives[1];
    // The text "block" counts as new; "none" and null, further down, do not.
    EXPECT_TRUE(second.isnew);
    EXPECT_EQ(second.pagecount, 20);
    EXPECT_EQ(second.size, 1024);
    EXPECT_EQ(second.progress, 1) << "an unread archive starts at page 1";
    EXPECT_EQ(second.serverProgress, 0) << "what the server sent stays known";
    EXPECT_EQ(first.serverProgress, 12);
    EXPECT_TRUE(second.summary.isNull());
    EXPECT_TRUE(second.toc.isEmpty());

    EXPECT_FALSE(archives[2].isnew);
    // This record has no progress member at all, and still starts at 1.
    EXPECT_EQ(archives[2].progress, 1);
    EXPECT_FALSE(archives[3].isnew);
    EXPECT_TRUE(archives[3].title.isNull());
}

TEST(ArchiveTest, AMalformedMemberFailsTheWholeList)
{
    // In order: a number for isnew, text that is no number for pagecount, an object for toc, a
    // number for arcid, and a single object where a list is expected. In the first input the valid
    // record "a" does not save the list; there is no partial result.
    for (const char *json : {R"([{"arcid": "a"}, {"arcid": "b", "isnew": 1}])",
                             R"([{"arcid": "a", "pagecount": "many"}])", R"([{"arcid": "a", "toc": {}}])",
                             R"([{"arcid": 5}])", R"({"arcid": "a"})"}) {
        SCOPED_TRACE(json);
        auto result = Json::read<QList<Archive>>(QByteArrayView(json));
        EXPECT_TRUE(result.failed());
    }
}

TEST(ArchiveTest, WritesTheTwelveServerMembersInOrder)
{
    Archive archive;
    archive.arcid = QStringLiteral("id");
    archive.isnew = true;
    archive.tags = QStringLiteral("a:b");
    archive.pagecount = 3;
    archive.toc = {{QStringLiteral("c"), 2}};
    const QByteArray text = Json::write(archive);
    // The text is compared as a whole, so a new, renamed or moved member fails here. Texts that
    // were not set are written as null, not left out.
    EXPECT_EQ(text, QByteArray(R"({"arcid":"id","isnew":true,"extension":null,"tags":"a:b","title":null,)"
                               R"("pagecount":3,"progress":0,"lastreadtime":0,"size":0,"filename":null,)"
                               R"("summary":null,"toc":[{"name":"c","page":2}]})"));

    auto back = Json::read<Archive>(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->arcid, archive.arcid);
    EXPECT_TRUE(back->isnew);
    // Written as 0 above, raised to 1 by the read.
    EXPECT_EQ(back->progress, 1);
    EXPECT_EQ(back->toc.size(), 1);
}

TEST(ArchiveTest, IdentityIsTheArchiveId)
{
    Archive a;
    a.arcid = QStringLiteral("same");
    a.title = QStringLiteral("one");
    Archive b;
    b.arcid = QStringLiteral("same");
    b.title = QStringLiteral("two");
    Archive c;
    c.arcid = QStringLiteral("SAME");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_FALSE(a == c);
    // a and b share one entry, and c is a second one because the id is compared with case. The set
    // needs equal records to have equal hashes, so equality and qHash must change together.
    EXPECT_EQ((QSet<Archive>{a, b, c}).size(), 2);
}
