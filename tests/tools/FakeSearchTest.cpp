/*
 * Checks searching, sorting, paging and grouping against a small hand-made library. The fixture
 * fills the library before each test, and a test then runs a query over a snapshot of it and
 * compares titles or counts. The expected lists depend on the exact titles, tags, progress and
 * read times set up here, so changing one archive can shift several cases. A last test compares
 * strings directly and needs no library.
 */
#include "tools/FakeServer/FakeSearch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Tavrel::Tools;

namespace {

class FakeSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeLibrary::Options options;
        // With no generated archives, the library holds just the seven added below, which the
        // ungrouped total of 7 relies on.
        options.archives = 0;
        m_library.regenerate(options);
        add(0, "Test Beta", "artist:jun ito, comedy", 10, 0, 0, true);
        // All 10 of 10 pages are read, which makes this the completed archive that hideCompleted
        // must drop. Vol. 2, at 3 of 8, must stay.
        add(1, "Test Alpha Vol. 10", "artist:mei tanaka, date_added:100", 10, 10, 500, false);
        add(2, "Test Alpha Vol. 2", QStringLiteral("artist:jun ito, romance, rating:") + QString(2, QChar(0x2B50)), 8, 3,
            900, false);
        add(3, "Untitled", "", 5, 0, 0, true);
        // Its one tag is a date_added tag, and the untagged filter is expected to list it beside
        // "Untitled", which has no tags.
        add(4, "Dated only", "date_added:1600000000", 5, 0, 0, false);
        add(5, "Tank Book 1", "series:x", 7, 0, 0, false);
        add(6, "Tank Book 2", "series:x", 9, 0, 0, false);
        FakeTankoubon tank;
        tank.id = QStringLiteral("TANK_1234567890");
        tank.name = QStringLiteral("Big Tank");
        // Members are referred to by id, so these must be the ids that add() gave to archives 5
        // and 6.
        tank.archives = {id(5), id(6)};
        m_library.addTankoubon(tank);
        // The id field is left empty and the id to search by is taken from the return value. This
        // category lists its members and has no search text; the next one has a search and no
        // members.
        m_static = m_library.addCategory(FakeCategory{{}, QStringLiteral("Picked"), {}, false, {id(0), id(2)}});
        m_dynamic = m_library.addCategory(FakeCategory{{}, QStringLiteral("Mei"), QStringLiteral("artist:mei"), false, {}});
    }

    // The fixed first argument makes an index give the same id here, in the tankoubon and in the
    // static category.
    static QString id(int i) { return FakeLibrary::archiveIdFor(42, i); }

    void add(int i, const char *title, const QString &tags, int pages, int progress, qint64 lastRead, bool isNew)
    {
        FakeArchive a;
        a.id = id(i);
        a.title = QString::fromUtf8(title);
        a.tags = tags;
        a.pageCount = pages;
        a.progress = progress;
        a.lastReadTime = lastRead;
        a.isNew = isNew;
        a.extension = QStringLiteral("zip");
        a.size = 1000;
        m_library.addArchive(a);
    }
    // Lets plain literals be passed as tags; they are decoded as UTF-8 and handed to the overload
    // above.
    void add(int i, const char *title, const char *tags, int pages, int progress, qint64 lastRead, bool isNew)
    {
        add(i, title, QString::fromUtf8(tags), pages, progress, lastRead, isNew);
    }

    // Returns std::string because GoogleTest prints it readably when lists differ. The default
    // page size of 100 is far above the seven archives, so paging does not cut a result short.
    std::vector<std::string> titles(const FakeSearch::Query &query, int perPage = 100)
    {
        std::vector<std::string> out;
        for (const FakeArchive &a : FakeSearch::run(m_library.snapshot(), query, perPage).items)
            out.push_back(a.title.toStdString());
        return out;
    }

    FakeLibrary m_library{FakeLibrary::Options{1, 0, 6, 30}};
    QString m_static;
    QString m_dynamic;
};

} // namespace

TEST_F(FakeSearchTest, FiltersFlagsCategoriesAndSorting)
{
    // Each case starts from a default Query and changes just the fields it is about, so the
    // expected lists also pin the defaults: grouped, ascending by title.
    struct Case
    {
        const char *name;
        std::function<void(FakeSearch::Query &)> set;
        std::vector<std::string> expected;
    };
    const auto filter = [](const char *text) {
        return [text](FakeSearch::Query &q) { q.filter = QString::fromUtf8(text); };
    };
    // Local copies, because a lambda can capture a local by value but not a member by name.
    const QString picked = m_static;
    const QString mei = m_dynamic;
    const Case cases[] = {
        {"everything, tankoubon grouped, natural title order", [](FakeSearch::Query &) {},
         {"Big Tank", "Dated only", "Test Alpha Vol. 2", "Test Alpha Vol. 10", "Test Beta", "Untitled"}},
        {"no grouping", [](FakeSearch::Query &q) { q.groupByTanks = false; },
         {"Dated only", "Tank Book 1", "Tank Book 2", "Test Alpha Vol. 2", "Test Alpha Vol. 10", "Test Beta", "Untitled"}},
        {"substring of a title", filter("eta"), {"Test Beta"}},
        {"namespaced tag", filter("artist:jun ito"), {"Test Alpha Vol. 2", "Test Beta"}},
        {"negated term", filter("artist:jun ito, -comedy"), {"Test Alpha Vol. 2"}},
        {"every term must match", filter("alpha, romance"), {"Test Alpha Vol. 2"}},
        {"exact tag", filter("comedy$"), {"Test Beta"}},
        {"exact tag needs the whole tag", filter("comed$"), {}},
        {"quoted term", filter("\"test alpha\""), {"Test Alpha Vol. 2", "Test Alpha Vol. 10"}},
        {"case does not matter", filter("ARTIST:MEI"), {"Test Alpha Vol. 10"}},
        {"a member's match shows its tankoubon", filter("book 2"), {"Big Tank"}},
        {"ungrouped, the member itself", [](FakeSearch::Query &q) { q.filter = QStringLiteral("book 2"); q.groupByTanks = false; },
         {"Tank Book 2"}},
        {"new only", [](FakeSearch::Query &q) { q.newOnly = true; }, {"Test Beta", "Untitled"}},
        {"untagged only", [](FakeSearch::Query &q) { q.untaggedOnly = true; q.groupByTanks = false; },
         {"Dated only", "Untitled"}},
        {"hide completed", [](FakeSearch::Query &q) { q.hideCompleted = true; q.filter = QStringLiteral("alpha"); },
         {"Test Alpha Vol. 2"}},
        {"static category", [picked](FakeSearch::Query &q) { q.category = picked; }, {"Test Alpha Vol. 2", "Test Beta"}},
        {"dynamic category adds its search", [mei](FakeSearch::Query &q) { q.category = mei; }, {"Test Alpha Vol. 10"}},
        {"unknown category", [](FakeSearch::Query &q) { q.category = QStringLiteral("SET_0000000001"); }, {}},
        {"descending title", [](FakeSearch::Query &q) { q.descending = true; q.filter = QStringLiteral("test"); },
         {"Test Beta", "Test Alpha Vol. 10", "Test Alpha Vol. 2"}},
        {"last read, newest first",
         [](FakeSearch::Query &q) { q.sortBy = QStringLiteral("lastread"); q.descending = true; q.filter = QStringLiteral("test"); },
         {"Test Alpha Vol. 2", "Test Alpha Vol. 10", "Test Beta"}},
        {"by namespace, archives without it last", [](FakeSearch::Query &q) { q.sortBy = QStringLiteral("artist"); },
         {"Test Alpha Vol. 2", "Test Beta", "Test Alpha Vol. 10", "Big Tank", "Dated only", "Untitled"}},
    };
    // Expected order matters, since the vectors are compared element by element. Take sorting by
    // artist: Vol. 2 and Beta share "jun ito" and fall back to title order, "mei tanaka" follows,
    // and the three without an artist come last, again by title.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSearch::Query query;
        c.set(query);
        EXPECT_EQ(titles(query), c.expected);
    }
}

TEST_F(FakeSearchTest, PagesByStartIndexAndCountsTheGroupedLibrary)
{
    FakeSearch::Query query;
    // The start is an item index, not a page number. In the grouped order "Big Tank" is 0 and
    // "Dated only" is 1, so index 2 is Vol. 2 and a page of two ends with Vol. 10.
    query.start = 2;
    FakeSearch::Result page = FakeSearch::run(m_library.snapshot(), query, 2);
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items[0].title, QStringLiteral("Test Alpha Vol. 2"));
    EXPECT_EQ(page.items[1].title, QStringLiteral("Test Alpha Vol. 10"));
    // Five loose archives and one tankoubon make 6; the two members are not counted on their own.
    EXPECT_EQ(page.filtered, 6);
    EXPECT_EQ(page.total, 6);

    // Index 6 is one past the last item, and gives an empty page.
    query.start = 6;
    EXPECT_TRUE(FakeSearch::run(m_library.snapshot(), query, 2).items.isEmpty());
    // A start of -1 turns paging off: all 6 items come back although the page size is 2.
    query.start = -1;
    EXPECT_EQ(FakeSearch::run(m_library.snapshot(), query, 2).items.size(), 6);

    query.start = 0;
    query.filter = QStringLiteral("beta");
    page = FakeSearch::run(m_library.snapshot(), query, 2);
    // The filter lowers the filtered count while the total stays that of the whole library.
    EXPECT_EQ(page.filtered, 1);
    EXPECT_EQ(page.total, 6);
    // Without grouping the tankoubon is no longer an item and its two members are, so the total
    // goes from 6 to 7.
    query.groupByTanks = false;
    EXPECT_EQ(FakeSearch::run(m_library.snapshot(), query, 2).total, 7);
}

TEST_F(FakeSearchTest, TankoubonItemSumsItsArchives)
{
    FakeSearch::Query query;
    query.filter = QStringLiteral("big tank");
    const FakeSearch::Result result = FakeSearch::run(m_library.snapshot(), query, 10);
    ASSERT_EQ(result.items.size(), 1);
    const FakeArchive &tank = result.items.first();
    // The tankoubon comes back as a FakeArchive carrying its own id, with an extension that sets
    // it apart from a real archive.
    EXPECT_EQ(tank.id, QStringLiteral("TANK_1234567890"));
    EXPECT_EQ(tank.extension, QStringLiteral(".tank"));
    // 7 and 9 pages make 16, and two archives of 1000 bytes make 2000.
    EXPECT_EQ(tank.pageCount, 16);
    EXPECT_EQ(tank.size, 2000);
}

TEST(FakeSearchNaturalOrder, ComparesDigitRunsByValue)
{
    struct Pair
    {
        const char *a;
        const char *b;
        int expected;
    };
    // Plain character order would put "Vol. 10" before "Vol. 2" and "B" before "a". Leading zeros
    // do not count, so "007" equals "7".
    for (const Pair &p : {Pair{"Vol. 2", "Vol. 10", -1}, Pair{"p 9", "p 10", -1}, Pair{"a", "B", -1},
                          Pair{"007", "7", 0}, Pair{"x10y", "x10z", -1}, Pair{"abc", "ab", 1}, Pair{"", "", 0}}) {
        SCOPED_TRACE(std::string(p.a) + " / " + p.b);
        EXPECT_EQ(FakeSearch::naturalCompare(QString::fromUtf8(p.a), QString::fromUtf8(p.b)), p.expected);
        // Swapping the arguments must flip the sign. Results are compared exactly, so the function
        // has to return -1, 0 or 1 and not just any negative or positive number.
        EXPECT_EQ(FakeSearch::naturalCompare(QString::fromUtf8(p.b), QString::fromUtf8(p.a)), -p.expected);
    }
}
