/*
 * Checks how library records (categories, tankoubons, tag statistics, search results, page lists
 * and archive pairs) decode from JSON, compare, hash and write back. Tests hand literal JSON to
 * decode(), which reports a failed read and falls back to a default record, while inputs that must
 * be rejected go to Json::read directly so that ok() can be checked. Numbers and flags appear both
 * quoted and bare in the inputs because the records accept either form. Written text is compared
 * byte for byte, so member order and the treatment of null count as part of the format.
 */
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/ArchiveCategories.h"
#include "Shared/Models/Main/ArchiveHit.h"
#include "Shared/Models/Main/ArchiveIdOnly.h"
#include "Shared/Models/Main/ArchiveImages.h"
#include "Shared/Models/Main/ArchiveSearch.h"
#include "Shared/Models/Main/ArchiveTankoubons.h"
#include "Shared/Models/Main/Category.h"
#include "Shared/Models/Main/CategoryId.h"
#include "Shared/Models/Main/TagStats.h"
#include "Shared/Models/Main/TankoubonCreateApiResult.h"
#include "Shared/Models/Main/TankoubonsItem.h"
#include "Shared/Models/Main/TankoubonsList.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Tavrel::Shared::Models::Main;
namespace Json = Tavrel::Shared::Json;

namespace {

// Uses EXPECT_TRUE because the ASSERT macros return void and cannot stand in a function that
// returns a value. A failed read therefore lets the test go on with T(), and callers that index
// into a decoded list have to check its size with ASSERT_EQ first.
template<typename T>
T decode(const char *json)
{
    auto result = Json::read<T>(QByteArrayView(json));
    EXPECT_TRUE(result.ok()) << result.error().toStdString() << " in " << json;
    return result.ok() ? result.take() : T();
}

ArchiveHit hit(const char *left, const char *right)
{
    return ArchiveHit{QString::fromLatin1(left), QString::fromLatin1(right)};
}

} // namespace

TEST(LibraryRecordsTest, Categories)
{
    // The three entries give pinned as a quoted "1", a bare 0 and a JSON true. The last one also
    // leaves out archives and search, and must still decode.
    const auto categories = decode<QList<Category>>(R"([
        {"archives": ["a1", "a2"], "id": "SET_1589141306", "name": "Favourites", "pinned": "1", "search": ""},
        {"archives": [], "id": "SET_1589141307", "name": "Dynamic", "pinned": 0, "search": "artist:someone"},
        {"id": "SET_1589141308", "name": "Old server", "pinned": true}])");
    // Has to be fatal: the lines below index up to 2, which a default, empty list would not allow.
    ASSERT_EQ(categories.size(), 3);
    EXPECT_EQ(categories[0].archives, (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
    EXPECT_TRUE(categories[0].pinned);
    EXPECT_FALSE(categories[0].isDynamic());
    EXPECT_EQ(categories[0].toString(), QStringLiteral("Favourites"));
    EXPECT_FALSE(categories[1].pinned);
    EXPECT_TRUE(categories[1].isDynamic());
    EXPECT_TRUE(categories[2].pinned);
    // A member missing from the JSON leaves a null string. isDynamic() is false both for this null
    // search and for the empty one of the first entry; just the entry with search text counts as
    // dynamic.
    EXPECT_TRUE(categories[2].search.isNull());
    EXPECT_FALSE(categories[2].isDynamic());

    const auto ofArchive = decode<ArchiveCategories>(
        R"({"categories": [{"id": "SET_1", "name": "x", "pinned": "0"}], "operation": "find_arc_categories",
            "success": 1})");
    ASSERT_EQ(ofArchive.categories.size(), 1);
    EXPECT_EQ(ofArchive.categories[0].id, QStringLiteral("SET_1"));
    EXPECT_EQ(ofArchive.operation, QStringLiteral("find_arc_categories"));
    EXPECT_TRUE(ofArchive.success);

    // A flag may take several forms, but null is not one of them, and a lone string is not
    // accepted as a list of one archive.
    EXPECT_FALSE(Json::read<Category>(QByteArrayView(R"({"pinned": null})")).ok());
    EXPECT_FALSE(Json::read<Category>(QByteArrayView(R"({"archives": "a1"})")).ok());
}

// Identity is the id alone, compared case-sensitively. Code that needs to notice a changed name or
// archive list has to compare those members itself, since == and a QSet will treat the old and the
// new record as the same.
TEST(LibraryRecordsTest, CategoriesAndTankoubonsAreTheirIds)
{
    Category a;
    a.id = QStringLiteral("SET_1");
    a.name = QStringLiteral("one");
    Category b;
    b.id = QStringLiteral("SET_1");
    b.name = QStringLiteral("renamed");
    Category c;
    c.id = QStringLiteral("set_1");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, c);
    // Three records go in and two remain: a and b share SET_1 despite their names, while c differs
    // by case. This works only as long as equal records also hash alike.
    EXPECT_EQ((QSet<Category>{a, b, c}).size(), 2);

    Tankoubon t;
    t.id = QStringLiteral("TANK_1");
    Tankoubon u;
    u.id = QStringLiteral("TANK_1");
    u.archives = {QStringLiteral("x")};
    EXPECT_EQ(t, u);
    EXPECT_EQ(qHash(t), qHash(u));
    EXPECT_EQ(Tankoubon(), Tankoubon());
    // A category and a tankoubon with the same id are different kinds: no comparison between them compiles.
    static_assert(!std::equality_comparable_with<Category, Tankoubon>);
}

TEST(LibraryRecordsTest, Tankoubons)
{
    // The summary, tags and progress members must not disturb the decoding, and the quoted
    // filtered count "2" has to arrive as the number 2.
    const auto item = decode<TankoubonsItem>(R"({"result": {"archives": ["a", "b"], "id": "TANK_1589141306",
        "name": "Series", "summary": "s", "tags": "t", "progress": 3}, "filtered": "2", "total": 2})");
    EXPECT_EQ(item.result.id, QStringLiteral("TANK_1589141306"));
    EXPECT_EQ(item.result.archives, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(item.result.toString(), QStringLiteral("Series"));
    // No full_data in the reply leaves the optional empty, which differs from a list that is
    // present but has no entries.
    EXPECT_FALSE(item.result.full_data.has_value());
    EXPECT_EQ(item.filtered, 2);
    EXPECT_EQ(item.total, 2);

    // The full_data entries are reduced to their ids: the title of the first is dropped, and the
    // second, which has nothing but an arcid, is just as valid.
    const auto full = decode<TankoubonsItem>(
        R"({"result": {"id": "TANK_1", "full_data": [{"arcid": "a", "title": "A"}, {"arcid": "b"}]}})");
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(full.result.full_data.has_value());
    EXPECT_EQ(*full.result.full_data, (QList<ArchiveIdOnly>{{QStringLiteral("a")}, {QStringLiteral("b")}}));

    const auto list = decode<TankoubonsList>(
        R"({"result": [{"id": "TANK_1", "name": "x"}, {"id": "TANK_2", "name": "y"}], "total": 2, "filtered": 2})");
    ASSERT_EQ(list.result.size(), 2);
    EXPECT_EQ(list.result[1].name, QStringLiteral("y"));

    EXPECT_EQ(decode<TankoubonCreateApiResult>(
                  R"({"operation": "create_tankoubon", "tankoubon_id": "TANK_1589141306", "success": 1})")
                  .tankoubon_id,
              QStringLiteral("TANK_1589141306"));
    EXPECT_EQ(decode<ArchiveTankoubons>(R"({"operation": "find_arc_tankoubons", "tankoubons": ["TANK_1"],
                  "success": 1})")
                  .tankoubons,
              QStringList{QStringLiteral("TANK_1")});
}

TEST(LibraryRecordsTest, TagStatistics)
{
    // Covers a filled, an empty and a missing namespace, with the weight given as a number, as a
    // quoted number and not at all.
    const auto stats = decode<QList<TagStats>>(R"([{"namespace": "artist", "text": "someone", "weight": 3},
        {"namespace": "", "text": "plain", "weight": "12"}, {"text": "no namespace"}])");
    ASSERT_EQ(stats.size(), 3);
    // The namespace and a colon are put in front only if there is a namespace: "artist" and
    // "someone" give "artist:someone", whereas an empty or missing one gives the bare text without
    // a leading colon.
    EXPECT_EQ(stats[0].getNamespacedTag(), QStringLiteral("artist:someone"));
    EXPECT_EQ(stats[1].getNamespacedTag(), QStringLiteral("plain"));
    EXPECT_EQ(stats[1].weight, 12);
    EXPECT_EQ(stats[2].getNamespacedTag(), QStringLiteral("no namespace"));
    EXPECT_EQ(Json::write(stats[0]), QByteArray(R"({"namespace":"artist","text":"someone","weight":3})"));
}

TEST(LibraryRecordsTest, SearchResults)
{
    // Archives and tankoubons come mixed in one data list, and both kinds are kept as plain ids in
    // the order sent.
    const auto search = decode<ArchiveSearch>(R"({"data": [{"arcid": "a", "title": "A", "tags": "x"},
        {"arcid": "TANK_1589141306", "extension": ".tank"}], "draw": 0, "recordsFiltered": "2",
        "recordsTotal": 1234})");
    EXPECT_EQ(search.data, (QList<ArchiveIdOnly>{{QStringLiteral("a")}, {QStringLiteral("TANK_1589141306")}}));
    EXPECT_EQ(search.recordsFiltered, 2);
    EXPECT_EQ(search.recordsTotal, 1234);

    const ArchiveIdOnly a{QStringLiteral("x")};
    EXPECT_EQ(a, ArchiveIdOnly{QStringLiteral("x")});
    EXPECT_NE(a, ArchiveIdOnly{QStringLiteral("X")});
    EXPECT_EQ(qHash(a), qHash(ArchiveIdOnly{QStringLiteral("x")}));
}

TEST(LibraryRecordsTest, PageListAndBookmarkLink)
{
    // Current servers send only the pages; the job members keep their defaults.
    const auto images = decode<ArchiveImages>(R"({"pages": ["/api/archives/a/page?path=chapter1/p01.jpg",
        "/api/archives/a/page?path=%E3%81%82.png"]})");
    ASSERT_EQ(images.pages.size(), 2);
    // The path stays exactly as sent. Decoding %E3%81%82 here would change the link that is later
    // requested.
    EXPECT_EQ(images.pages[1], QStringLiteral("/api/archives/a/page?path=%E3%81%82.png"));
    EXPECT_EQ(images.job, 0);
    EXPECT_FALSE(images.success);
    const auto withJob = decode<ArchiveImages>(R"({"job": "17", "pages": [], "operation": "x", "success": 1})");
    EXPECT_EQ(withJob.job, 17);
    // Reading is lenient but writing has one form: the quoted job "17" comes back as a bare 17,
    // success as the quoted "1", and the error that was never set as null rather than being left
    // out.
    EXPECT_EQ(Json::write(withJob), QByteArray(R"({"pages":[],"job":17,"operation":"x","success":"1","error":null})"));

    // An empty category_id stays empty without becoming null, so a caller can tell a link that was
    // sent empty from a member that was not sent.
    const auto link = decode<CategoryId>(R"({"operation": "get_bookmark_link", "success": 1, "category_id": ""})");
    EXPECT_TRUE(link.category_id.isEmpty());
    EXPECT_FALSE(link.category_id.isNull());
}

// A pair equals its mirror image, so the hash has to be symmetric too; otherwise a QSet could hold
// both (a, b) and (b, a).
TEST(LibraryRecordsTest, ArchivePairsIgnoreTheirOrder)
{
    EXPECT_EQ(hit("a", "b"), hit("b", "a"));
    EXPECT_EQ(qHash(hit("a", "b")), qHash(hit("b", "a")));
    EXPECT_EQ(hit("a", "a"), hit("a", "a"));
    EXPECT_NE(hit("a", "b"), hit("a", "c"));
    // Guards against a comparison that merely asks whether each id of one pair occurs in the
    // other: b occurs in (a, b), yet (b, b) is a different pair.
    EXPECT_NE(hit("a", "b"), hit("b", "b"));
    EXPECT_EQ((QSet<ArchiveHit>{hit("a", "b"), hit("b", "a"), hit("a", "c")}).size(), 2);
    // Many pairs hash into a set without every order colliding into one bucket.
    QSet<size_t> hashes;
    // Runs through the pairs (a, 0) to (a, 99) and expects 100 distinct hashes. The temporary
    // QByteArray lives until the end of the whole expression, so its pointer is still valid while
    // hit() copies the text.
    for (int i = 0; i < 100; ++i)
        hashes.insert(qHash(hit("a", QByteArray::number(i).constData())));
    EXPECT_EQ(hashes.size(), 100);

    EXPECT_EQ(Json::write(hit("x", "y")), QByteArray(R"({"left":"x","right":"y"})"));
    // Member names match in any letter case. The first pair is expected as (y, x) although it was
    // sent as (x, y), which holds because order is ignored.
    const auto read = decode<QList<ArchiveHit>>(R"([{"Left": "x", "RIGHT": "y"}, {"left": "p", "right": "q"}])");
    EXPECT_EQ(read, (QList<ArchiveHit>{hit("y", "x"), hit("p", "q")}));
}

TEST(LibraryRecordsTest, WrittenRecordsReadBack)
{
    Category category;
    category.archives = {QStringLiteral("a")};
    category.id = QStringLiteral("SET_1");
    category.name = QStringLiteral("N \u00e9");
    category.pinned = true;
    const QByteArray text = Json::write(category);
    EXPECT_EQ(text, QByteArray(R"({"archives":["a"],"id":"SET_1","name":"N \u00E9","pinned":"1","search":null})"));
    const auto back = decode<Category>(text.constData());
    // The members are compared one by one because category == back would look at the id alone and
    // hide a lost name.
    EXPECT_EQ(back.name, category.name);
    EXPECT_TRUE(back.pinned);
    EXPECT_EQ(back.archives, category.archives);

    Tankoubon tankoubon;
    tankoubon.id = QStringLiteral("TANK_1");
    // An unset list is written as [], but an unset name or full_data as null.
    EXPECT_EQ(Json::write(tankoubon), QByteArray(R"({"archives":[],"id":"TANK_1","name":null,"full_data":null})"));
}
