/*
 * Checks a fake LANraragi server by sending it HTTP requests and comparing the replies with the
 * library object that the test reaches in its own process. State moves both ways: some steps edit
 * the library or server settings directly and read the change over HTTP, others change it by
 * request and read it back from the library. Steps within a test build on each other, so ids,
 * snapshots and statuses taken early are used later and the order matters. Small helpers reduce
 * JSON replies to id lists and plain strings. The last test differs: it starts the demo program as
 * a separate process and talks to it from outside.
 */
#include "tests/tools/FakeServerFixture.h"
#include "tools/FakeServer/FakeSearch.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

using namespace Tavrel::Testing;
using namespace Tavrel::Tools;

namespace {

// Fixture for the route tests. It adds shortcuts for search replies and for picking a category of
// either kind, so that the tests need no hard-coded category ids.
class LibraryRoutesTest : public FakeServerFixture
{
protected:
    // The query is appended as it stands, so callers must percent-encode it themselves. Only the
    // JSON object comes back and the status is dropped, which is why tests that care about 204 or
    // 400 call get() directly.
    QJsonObject search(const QString &query) { return get(QStringLiteral("api/search?") + query).object(); }

    // Keeps the order of the reply, so comparing two of these lists also compares the sorting. An
    // entry without "arcid" gives an empty string rather than being skipped, so the list is as
    // long as the data.
    static QStringList ids(const QJsonArray &data)
    {
        QStringList out;
        for (const QJsonValue &v : data)
            out << v.toObject().value(QStringLiteral("arcid")).toString();
        return out;
    }

    // A category counts as static when its search text is empty; such a category holds an explicit
    // list of archives. Returns the first one, or an empty string if there is none, so its callers
    // rely on the generated library having one.
    QString staticCategory()
    {
        for (const FakeCategory &c : library().categories()) {
            if (c.search.isEmpty())
                return c.id;
        }
        return {};
    }
    // The counterpart of staticCategory(): a non-empty search text marks the category as dynamic.
    // It is used where a route has to refuse that kind.
    QString dynamicCategory()
    {
        for (const FakeCategory &c : library().categories()) {
            if (!c.search.isEmpty())
                return c.id;
        }
        return {};
    }
};

// Converts to std::string so that replies compare directly with string literals and failures print
// readably. A value that is not a JSON string comes out empty.
std::string text(const QJsonValue &value)
{
    return value.toString().toStdString();
}

} // namespace

TEST_F(LibraryRoutesTest, SearchPagesByTheServersPageSize)
{
    // Seven is also the step and the upper bound in the loop below; change all of them together.
    server().updateSettings([](FakeServerSettings &s) { s.archivesPerPage = 7; });
    // A start of -1 asks for all rows in one reply, whatever the page size. That reply is the
    // reference for the paged requests that follow.
    const QJsonObject all = search(QStringLiteral("start=-1"));
    const int total = all.value(QStringLiteral("recordsTotal")).toInt();
    EXPECT_EQ(all.value(QStringLiteral("recordsFiltered")).toInt(), total);
    ASSERT_EQ(all.value(QStringLiteral("data")).toArray().size(), total);

    QStringList paged;
    // Walks the result page by page. With 16 rows the starts would be 0, 7 and 14, giving pages of
    // 7, 7 and 2.
    for (int start = 0; start < total; start += 7) {
        const QJsonArray data = search(QStringLiteral("start=%1").arg(start)).value(QStringLiteral("data")).toArray();
        EXPECT_LE(data.size(), 7);
        paged += ids(data);
    }
    // Comparing the joined pages with the full reply catches rows that are repeated, lost between
    // pages or ordered differently from one request to the next.
    EXPECT_EQ(paged, ids(all.value(QStringLiteral("data")).toArray()));
    // A start equal to the total lies just past the last row and gives an empty page, not an
    // error. A start that is no number is refused with 400.
    EXPECT_TRUE(search(QStringLiteral("start=%1").arg(total)).value(QStringLiteral("data")).toArray().isEmpty());
    EXPECT_EQ(get(QStringLiteral("api/search?start=first")).status, 400);
}

// Compares the paged replies with a search run directly on the current library after each change,
// so rows left over from before the change would show up as a difference.
TEST_F(LibraryRoutesTest, ASearchKeptForPagingFollowsEveryChangeOfTheLibrary)
{
    // The same 6 is passed to FakeSearch::run() and used as the start of the second page below, so
    // the three must stay equal.
    server().updateSettings([](FakeServerSettings &s) { s.archivesPerPage = 6; });
    for (const bool onDemand : {false, true}) {
        SCOPED_TRACE(onDemand ? "made on demand" : "held");
        // Copies the current options and changes only how archives are provided, so both passes
        // run with otherwise equal settings.
        FakeLibrary::Options options = library().options();
        options.onDemand = onDemand;
        library().regenerate(options);
        // Each row becomes "id|title". With the id alone, a renamed archive that kept its place
        // would go unnoticed.
        const auto shown = [this](int start) {
            QStringList out;
            for (const QJsonValue &v : search(QStringLiteral("start=%1").arg(start)).value(QStringLiteral("data")).toArray())
                out << v.toObject().value(QStringLiteral("arcid")).toString() + QLatin1Char('|')
                        + v.toObject().value(QStringLiteral("title")).toString();
            return out;
        };
        // Builds the same rows without HTTP. Only the start is set because the request sends
        // nothing else, so the other query fields must keep defaults that match the route's.
        const auto expected = [this](int start) {
            FakeSearch::Query query;
            query.start = start;
            QStringList out;
            for (const FakeArchive &item : FakeSearch::run(library().snapshot(), query, 6).items)
                out << item.id + QLatin1Char('|') + item.title;
            return out;
        };
        // Taken before any step runs, so at(3) and at(5) mean the same archives however the steps
        // reorder or shrink the library.
        const QList<FakeArchive> archives = library().archives();
        // Cuts the row at the first bar: "abc|Some title" gives "abc".
        const QString first = shown(0).first().section(QLatin1Char('|'), 0, 0);
        // A copy of an existing archive, so the fields not replaced here are already filled in.
        // The id must be a new one, hence forty times the same letter.
        FakeArchive added = archives.at(5);
        added.id = QString(40, QLatin1Char('d'));
        added.title = QStringLiteral("AAA first of all");
        // The name goes into the trace, so a failure tells after which change the pages went
        // wrong.
        struct Step
        {
            const char *name;
            std::function<void()> change;
        };
        // The changes add up: each step runs on the library the previous one left. The first
        // changes nothing, so that both pages have been searched once before the first edit. The
        // lambdas capture by reference, so the objects they use must outlive this list.
        const std::vector<Step> steps{
            {"as made", [] {}},
            {"the first renamed to the end",
             [&] { library().updateArchive(first, [](FakeArchive &a) { a.title = QStringLiteral("~ last of all"); }); }},
            {"one removed", [&] { library().removeArchive(archives.at(3).id); }},
            {"one added", [&] { library().addArchive(added); }},
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(step.name);
            step.change();
            // Both pages are checked after each step because one change can shift rows across the
            // page border: removing a row from the first page pulls the seventh row into it.
            EXPECT_EQ(shown(0), expected(0));
            EXPECT_EQ(shown(6), expected(6));
        }
    }
}

TEST_F(LibraryRoutesTest, SearchGroupsTankoubonsUnlessAskedNotTo)
{
    // A copy of the record, kept to tell which ids should be folded away in the grouped search and
    // present in the flat one.
    const FakeTankoubon tank = library().tankoubons().first();
    const QJsonObject grouped = search(QStringLiteral("start=-1"));
    const QJsonObject flat = search(QStringLiteral("start=-1&groupby_tanks=false"));
    // The fixture's library holds 30 archives, and the flat search lists each on a row of its own.
    // Grouping puts one row in place of a tankoubon's members, so a single tankoubon of three
    // would leave 28.
    EXPECT_EQ(flat.value(QStringLiteral("recordsTotal")).toInt(), 30);
    EXPECT_LT(grouped.value(QStringLiteral("recordsTotal")).toInt(), 30);

    const QStringList groupedIds = ids(grouped.value(QStringLiteral("data")).toArray());
    EXPECT_TRUE(groupedIds.contains(tank.id));
    for (const QString &member : tank.archives)
        EXPECT_FALSE(groupedIds.contains(member));
    // Looks for the tankoubon's own row and skips the others. That the row exists was established
    // by the contains() check above; without it this loop could pass without checking anything.
    for (const QJsonValue &value : grouped.value(QStringLiteral("data")).toArray()) {
        const QJsonObject item = value.toObject();
        if (item.value(QStringLiteral("arcid")).toString() != tank.id)
            continue;
        EXPECT_EQ(text(item.value(QStringLiteral("extension"))), ".tank");
        // The page count of a grouped row is the sum over its members: two archives of 10 and 12
        // pages must show 22.
        int pages = 0;
        for (const QString &member : tank.archives)
            pages += library().archive(member)->pageCount;
        EXPECT_EQ(item.value(QStringLiteral("pagecount")).toInt(), pages);
    }
    const QStringList flatIds = ids(flat.value(QStringLiteral("data")).toArray());
    EXPECT_FALSE(flatIds.contains(tank.id));
    for (const QString &member : tank.archives)
        EXPECT_TRUE(flatIds.contains(member));
}

TEST_F(LibraryRoutesTest, SearchFiltersSortsAndPicks)
{
    // A title of its own, with a non-ASCII word and a blank, found by a part of it.
    const QString id = library().archives().at(3).id;
    library().updateArchive(id, [](FakeArchive &a) { a.title = QStringLiteral("Test Béta Édition"); });
    // The filter differs from the title in case, also for the accented letters, and stops in the
    // middle of the second word, so it tests case folding and partial matching together.
    // Percent-encoding turns the blank into %20 and each é into %C3%A9. Grouping is off so that
    // the archive keeps its own row even if it belongs to a tankoubon.
    const QJsonObject found = search(QStringLiteral("filter=%1&groupby_tanks=false")
                                         .arg(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("béta éd")))));
    EXPECT_EQ(ids(found.value(QStringLiteral("data")).toArray()), QStringList{id});
    EXPECT_EQ(found.value(QStringLiteral("recordsFiltered")).toInt(), 1);

    const QJsonArray descending =
        search(QStringLiteral("start=-1&sortby=title&order=desc&groupby_tanks=false")).value(QStringLiteral("data")).toArray();
    // Compares neighbours, starting at 1 because each row is held against the one before it. Equal
    // titles are allowed, so the result only has to be zero or more. The server's own comparison
    // is used because plain string order can differ from natural order.
    for (qsizetype i = 1; i < descending.size(); ++i) {
        EXPECT_GE(FakeSearch::naturalCompare(descending.at(i - 1).toObject().value(QStringLiteral("title")).toString(),
                                             descending.at(i).toObject().value(QStringLiteral("title")).toString()),
                  0);
    }

    const QJsonArray fresh = search(QStringLiteral("start=-1&newonly=true&groupby_tanks=false")).value(QStringLiteral("data")).toArray();
    EXPECT_FALSE(fresh.isEmpty());
    for (const QJsonValue &v : fresh)
        EXPECT_TRUE(v.toObject().value(QStringLiteral("isnew")).toBool());

    // The category lists its archives in its own order and the search in sorted order, so both
    // lists are sorted before they are compared. Grouping is off because a tankoubon row would
    // hide members that the category names.
    const QJsonObject inCategory = search(QStringLiteral("start=-1&groupby_tanks=false&category=") + staticCategory());
    QStringList expected = library().category(staticCategory())->archives;
    QStringList got = ids(inCategory.value(QStringLiteral("data")).toArray());
    expected.sort();
    got.sort();
    EXPECT_EQ(got, expected);

    // This route sends bare id strings instead of objects, so ids() can't read it. The same
    // conditions as in the search for new archives above must give the same ids in the same order.
    const QJsonObject onlyIds = get(QStringLiteral("api/search/ids?start=-1&groupby_tanks=false&newonly=true")).object();
    QStringList plainIds;
    for (const QJsonValue &v : onlyIds.value(QStringLiteral("data")).toArray())
        plainIds << v.toString();
    EXPECT_EQ(plainIds, ids(fresh));

    // An explicit count is honoured; without one the route picks five.
    const QJsonObject random = get(QStringLiteral("api/search/random?count=3")).object();
    EXPECT_EQ(random.value(QStringLiteral("data")).toArray().size(), 3);
    EXPECT_TRUE(random.contains(QStringLiteral("recordsTotal")));
    EXPECT_EQ(get(QStringLiteral("api/search/random")).object().value(QStringLiteral("data")).toArray().size(), 5);

    EXPECT_EQ(call("DELETE", QStringLiteral("api/search/cache"), true).object().value(QStringLiteral("operation")).toString(),
              QStringLiteral("clear_cache"));
}

TEST_F(LibraryRoutesTest, SearchesWhileTheEngineStartsAnswer204WithoutABody)
{
    // The next two searches are to be answered as not ready. Each one uses up one of them, so the
    // counter goes from 2 to 0 and the third search is answered normally.
    server().setSearchesNotReady(2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const HttpResult starting = get(QStringLiteral("api/search?start=0"));
        EXPECT_EQ(starting.status, 204);
        EXPECT_TRUE(starting.body.isEmpty());
    }
    EXPECT_EQ(server().searchesNotReady(), 0);
    const HttpResult ready = get(QStringLiteral("api/search?start=0"));
    EXPECT_EQ(ready.status, 200);
    EXPECT_TRUE(ready.object().contains(QStringLiteral("data")));
}

TEST_F(LibraryRoutesTest, CategoriesCanBeMadeChangedFilledAndRemoved)
{
    const QJsonArray all = get(QStringLiteral("api/categories")).array();
    ASSERT_EQ(all.size(), library().categories().size());
    for (const QJsonValue &v : all) {
        const QJsonObject c = v.toObject();
        EXPECT_TRUE(FakeLibrary::isCategoryId(c.value(QStringLiteral("id")).toString()));
        // "pinned" travels as a number, not as a JSON boolean, so isBool() would fail here.
        EXPECT_TRUE(c.value(QStringLiteral("pinned")).isDouble());
        EXPECT_TRUE(c.value(QStringLiteral("search")).isString());
        EXPECT_TRUE(c.value(QStringLiteral("archives")).isArray());
    }

    // The form is valid, so only the missing key can cause the 401. The next request has the key
    // but no name and gets as far as the 400.
    EXPECT_EQ(call("PUT", QStringLiteral("api/categories"), false, formBody({{QStringLiteral("name"), QStringLiteral("x")}}),
                   "application/x-www-form-urlencoded")
                  .status,
              401);
    const HttpResult missing = call("PUT", QStringLiteral("api/categories"), true);
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(text(missing.object().value(QStringLiteral("error"))), "Category name not specified.");

    // The ampersand is there on purpose. Form encoding has to protect it, or the name would end at
    // "Shelf ". The category must then return it unchanged, while the success message further down
    // carries it HTML-escaped as "&amp;".
    const HttpResult created = call("PUT", QStringLiteral("api/categories"), true,
                                    formBody({{QStringLiteral("name"), QStringLiteral("Shelf & Co")}}),
                                    "application/x-www-form-urlencoded");
    ASSERT_EQ(created.status, 200);
    EXPECT_EQ(text(created.object().value(QStringLiteral("operation"))), "create_category");
    const QString id = created.object().value(QStringLiteral("category_id")).toString();
    // An assertion rather than an expectation, because the id becomes part of nearly every path
    // below and nothing after this makes sense without it.
    ASSERT_TRUE(FakeLibrary::isCategoryId(id));
    QJsonObject category = get(QStringLiteral("api/categories/") + id).object();
    EXPECT_EQ(text(category.value(QStringLiteral("name"))), "Shelf & Co");
    EXPECT_EQ(category.value(QStringLiteral("pinned")).toInt(), 0);
    EXPECT_EQ(text(category.value(QStringLiteral("search"))), "");

    const FakeArchive archive = library().archives().first();
    const HttpResult added = call("PUT", QStringLiteral("api/categories/%1/%2").arg(id, archive.id), true);
    ASSERT_EQ(added.status, 200);
    EXPECT_EQ(text(added.object().value(QStringLiteral("operation"))), "add_to_category");
    EXPECT_TRUE(added.object().value(QStringLiteral("successMessage")).toString().contains(QLatin1String("Shelf &amp; Co")));
    // The same link read from the archive's side. The archive may be in generated categories too,
    // so the loop only looks for the new id among those listed.
    const QJsonObject ofArchive = get(QStringLiteral("api/archives/%1/categories").arg(archive.id)).object();
    EXPECT_EQ(text(ofArchive.value(QStringLiteral("operation"))), "find_arc_categories");
    bool listed = false;
    for (const QJsonValue &v : ofArchive.value(QStringLiteral("categories")).toArray())
        listed = listed || v.toObject().value(QStringLiteral("id")).toString() == id;
    EXPECT_TRUE(listed);

    ASSERT_EQ(call("PUT", QStringLiteral("api/categories/") + id, true,
                   formBody({{QStringLiteral("name"), QStringLiteral("Shelf")}, {QStringLiteral("pinned"), QStringLiteral("1")}}),
                   "application/x-www-form-urlencoded")
                  .status,
              200);
    category = get(QStringLiteral("api/categories/") + id).object();
    EXPECT_EQ(category.value(QStringLiteral("pinned")).toInt(), 1);
    // An update that sends only name and pinned must leave the archive list alone; the archive
    // added earlier is still there.
    EXPECT_EQ(category.value(QStringLiteral("archives")).toArray(), QJsonArray{archive.id});
    // Leaving "pinned" out unpins.
    ASSERT_EQ(call("PUT", QStringLiteral("api/categories/%1?name=Shelf").arg(id), true).status, 200);
    EXPECT_EQ(get(QStringLiteral("api/categories/") + id).object().value(QStringLiteral("pinned")).toInt(), 0);

    ASSERT_EQ(call("DELETE", QStringLiteral("api/categories/%1/%2").arg(id, archive.id), true).status, 200);
    EXPECT_TRUE(library().category(id)->archives.isEmpty());
    ASSERT_EQ(call("DELETE", QStringLiteral("api/categories/") + id, true).status, 200);
    // After the removal the two methods answer differently: reading the unknown category gives
    // 500, deleting it again gives 400.
    EXPECT_EQ(get(QStringLiteral("api/categories/") + id).status, 500);
    EXPECT_EQ(call("DELETE", QStringLiteral("api/categories/") + id, true).status, 400);

    // A multipart form makes a dynamic category, which takes no archives of its own.
    const QByteArray multipart = "--b0undary\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nStars\r\n"
                                 "--b0undary\r\nContent-Disposition: form-data; name=\"search\"\r\n\r\nrating:\r\n"
                                 "--b0undary\r\nContent-Disposition: form-data; name=\"pinned\"\r\n\r\n1\r\n--b0undary--\r\n";
    // The boundary given here has no leading dashes; in the body each delimiter is "--" plus that
    // text, and the last one ends with another "--". The two must stay in step or the fields can't
    // be split.
    const HttpResult dynamic = call("PUT", QStringLiteral("api/categories"), true, multipart,
                                    "multipart/form-data; boundary=b0undary");
    ASSERT_EQ(dynamic.status, 200);
    const QString dynamicId = dynamic.object().value(QStringLiteral("category_id")).toString();
    const FakeCategory stored = *library().category(dynamicId);
    EXPECT_EQ(stored.search, QStringLiteral("rating:"));
    EXPECT_TRUE(stored.pinned);
    // Two different reasons for a 400: the first category exists but is dynamic, the second id is
    // too short to be a category id at all.
    EXPECT_EQ(call("PUT", QStringLiteral("api/categories/%1/%2").arg(dynamicId, archive.id), true).status, 400);
    EXPECT_EQ(call("PUT", QStringLiteral("api/categories/SET_12/%1").arg(archive.id), true).status, 400);
}

TEST_F(LibraryRoutesTest, BookmarkLinkPointsAtOneStaticCategory)
{
    // Remembered before the link is removed, because the reply to the removal names the link that
    // was there.
    const QString current = library().bookmarkLink();
    const QJsonObject got = get(QStringLiteral("api/categories/bookmark_link")).object();
    EXPECT_EQ(text(got.value(QStringLiteral("operation"))), "get_bookmark_link");
    EXPECT_EQ(got.value(QStringLiteral("category_id")).toString(), current);

    // The refused request must not have changed anything. The next one proves it, since it still
    // reports the old link as the one it removed.
    EXPECT_EQ(call("DELETE", QStringLiteral("api/categories/bookmark_link")).status, 401);
    const QJsonObject removed = call("DELETE", QStringLiteral("api/categories/bookmark_link"), true).object();
    EXPECT_EQ(text(removed.value(QStringLiteral("operation"))), "remove_bookmark_link");
    EXPECT_EQ(removed.value(QStringLiteral("category_id")).toString(), current) << "the previous link";
    EXPECT_EQ(text(get(QStringLiteral("api/categories/bookmark_link")).object().value(QStringLiteral("category_id"))), "");

    // Three ways to be refused: a dynamic category gives 400, a well-formed id that no category
    // has gives 404, and a malformed id gives 400.
    EXPECT_EQ(call("PUT", QStringLiteral("api/categories/bookmark_link/") + dynamicCategory(), true).status, 400);
    EXPECT_EQ(call("PUT", QStringLiteral("api/categories/bookmark_link/SET_0000000001"), true).status, 404);
    EXPECT_EQ(call("PUT", QStringLiteral("api/categories/bookmark_link/SET_1"), true).status, 400);
    const QJsonObject set = call("PUT", QStringLiteral("api/categories/bookmark_link/") + staticCategory(), true).object();
    EXPECT_EQ(text(set.value(QStringLiteral("operation"))), "update_bookmark_link");
    EXPECT_EQ(library().bookmarkLink(), staticCategory());
}

TEST_F(LibraryRoutesTest, TankoubonsCanBeReadMadeAndChanged)
{
    const FakeTankoubon tank = library().tankoubons().first();
    const QJsonObject list = get(QStringLiteral("api/tankoubons")).object();
    EXPECT_EQ(list.value(QStringLiteral("total")).toInt(), library().tankoubons().size());
    EXPECT_EQ(list.value(QStringLiteral("result")).toArray().size(), library().tankoubons().size());

    // 0.9.81 sends the bare record here, whatever include_full_data says.
    const QJsonObject bare = get(QStringLiteral("api/tankoubons/%1?include_full_data=0&page=0").arg(tank.id)).object();
    EXPECT_EQ(bare.value(QStringLiteral("id")).toString(), tank.id);
    EXPECT_EQ(bare.value(QStringLiteral("archives")).toArray().size(), tank.archives.size());
    EXPECT_FALSE(bare.contains(QStringLiteral("result")));
    // Changes the shape of the reply for the requests that follow. The record itself must stay the
    // same, only moved under "result", and "total" then counts the archives of this tankoubon,
    // whereas in the list above it counts tankoubons.
    server().updateSettings([](FakeServerSettings &s) { s.wrappedTankoubonReply = true; });
    const QJsonObject wrapped = get(QStringLiteral("api/tankoubons/") + tank.id).object();
    EXPECT_EQ(wrapped.value(QStringLiteral("result")).toObject(), bare);
    EXPECT_EQ(wrapped.value(QStringLiteral("total")).toInt(), tank.archives.size());

    const QJsonObject full = get(QStringLiteral("api/tankoubons/%1/full").arg(tank.id)).object();
    const QJsonArray fullData = full.value(QStringLiteral("result")).toObject().value(QStringLiteral("full_data")).toArray();
    ASSERT_EQ(fullData.size(), tank.archives.size());
    EXPECT_EQ(fullData.first().toObject().value(QStringLiteral("arcid")).toString(), tank.archives.first());
    // A well-formed id that no tankoubon has gives 400 here, unlike the bookmark link, which
    // answers 404 for an unknown category.
    EXPECT_EQ(get(QStringLiteral("api/tankoubons/TANK_0000000001")).status, 400);

    const HttpResult created = call("PUT", QStringLiteral("api/tankoubons?name=Omnibus"), true);
    ASSERT_EQ(created.status, 200);
    const QString id = created.object().value(QStringLiteral("tankoubon_id")).toString();
    ASSERT_TRUE(FakeLibrary::isTankoubonId(id));
    const QList<FakeArchive> archives = library().archives();
    ASSERT_EQ(call("PUT", QStringLiteral("api/tankoubons/%1/%2").arg(id, archives.at(0).id), true).status, 200);
    ASSERT_EQ(call("PUT", QStringLiteral("api/tankoubons/%1/%2").arg(id, archives.at(1).id), true).status, 200);
    // Archives are appended in the order of the requests. The JSON update below depends on this,
    // as it sends the same two reversed to show that the order is replaced.
    EXPECT_EQ(library().tankoubon(id)->archives, (QStringList{archives.at(0).id, archives.at(1).id}));
    const QJsonObject ofArchive = get(QStringLiteral("api/archives/%1/tankoubons").arg(archives.at(0).id)).object();
    EXPECT_TRUE(ofArchive.value(QStringLiteral("tankoubons")).toArray().contains(id));

    const QByteArray body = QJsonDocument(QJsonObject{
                                              {QStringLiteral("archives"), QJsonArray{archives.at(1).id, archives.at(0).id}},
                                              {QStringLiteral("metadata"),
                                               QJsonObject{{QStringLiteral("name"), QStringLiteral("Omnibus 2")},
                                                           {QStringLiteral("tags"), QStringLiteral("series:o")}}},
                                          })
                                .toJson(QJsonDocument::Compact);
    // One request replaces the archive list and the metadata together, so all three changed fields
    // are read from a single copy afterwards.
    ASSERT_EQ(call("PUT", QStringLiteral("api/tankoubons/") + id, true, body, "application/json").status, 200);
    const FakeTankoubon changed = *library().tankoubon(id);
    EXPECT_EQ(changed.archives, (QStringList{archives.at(1).id, archives.at(0).id}));
    EXPECT_EQ(changed.name, QStringLiteral("Omnibus 2"));
    EXPECT_EQ(changed.tags, QStringLiteral("series:o"));
    EXPECT_EQ(call("PUT", QStringLiteral("api/tankoubons/") + id, true, "{not json", "application/json").status, 400);

    // Progress counts pages through the whole tankoubon. After the reversal archives.at(1) comes
    // first, so if it has 20 pages, page 21 is page 1 of archives.at(0).
    const int lastPage = archives.at(1).pageCount + 1;
    // Sent without the key, unlike the other changes in this test. The page is a number and needs
    // an arg() call of its own, since the form with several arguments takes only strings.
    const QJsonObject progress = call("PUT", QStringLiteral("api/tankoubons/%1/progress/%2").arg(id).arg(lastPage)).object();
    EXPECT_EQ(text(progress.value(QStringLiteral("operation"))), "update_tank_progress");
    EXPECT_EQ(library().tankoubon(id)->progress, lastPage);
    EXPECT_EQ(library().archive(archives.at(0).id)->progress, 1) << "the second archive's first page";

    // Takes one archive out and then deletes the tankoubon while it still holds the other, which
    // shows that deleting it does not delete its members.
    ASSERT_EQ(call("DELETE", QStringLiteral("api/tankoubons/%1/%2").arg(id, archives.at(0).id), true).status, 200);
    ASSERT_EQ(call("DELETE", QStringLiteral("api/tankoubons/") + id, true).status, 200);
    EXPECT_FALSE(library().tankoubon(id).has_value());
    EXPECT_TRUE(library().archive(archives.at(1).id).has_value()) << "the archives stay";
}

TEST_F(LibraryRoutesTest, DatabaseStatisticsBackupAndNewMarks)
{
    const QJsonArray stats = get(QStringLiteral("api/database/stats")).array();
    ASSERT_FALSE(stats.isEmpty());
    // Keyed as "namespace:text", the way a tag is written in an archive. A tag without a namespace
    // therefore gets a key that starts with a colon, and at least one such tag must occur.
    QHash<QString, int> weights;
    bool plain = false;
    for (const QJsonValue &v : stats) {
        const QJsonObject s = v.toObject();
        const QString ns = s.value(QStringLiteral("namespace")).toString();
        plain = plain || ns.isEmpty();
        weights.insert(ns + QLatin1Char(':') + s.value(QStringLiteral("text")).toString(), s.value(QStringLiteral("weight")).toInt());
    }
    EXPECT_TRUE(plain);
    QString artistTag;
    // Finds a tag to count by. From "artist:a, series:b" it takes "artist:a", which has the same
    // form as the keys above.
    for (const FakeArchive &a : library().archives()) {
        if (a.tags.startsWith(QLatin1String("artist:"))) {
            artistTag = a.tags.split(QStringLiteral(", ")).first();
            break;
        }
    }
    ASSERT_FALSE(artistTag.isEmpty());
    // Counts the archives that carry the whole tag. Splitting first matters, because a plain
    // substring search would also count longer tags that contain it.
    int carrying = 0;
    for (const FakeArchive &a : library().archives())
        carrying += a.tags.split(QStringLiteral(", ")).contains(artistTag) ? 1 : 0;
    EXPECT_EQ(weights.value(artistTag), carrying) << artistTag.toStdString();

    // The limit is inclusive: a tag of weight 3 may still be listed.
    for (const QJsonValue &v : get(QStringLiteral("api/database/stats?minweight=3")).array())
        EXPECT_GE(v.toObject().value(QStringLiteral("weight")).toInt(), 3);
    for (const QJsonValue &v : get(QStringLiteral("api/database/stats?hide_excluded_namespaces=true")).array()) {
        const QString ns = v.toObject().value(QStringLiteral("namespace")).toString();
        EXPECT_NE(ns, QStringLiteral("date_added"));
        EXPECT_NE(ns, QStringLiteral("source"));
    }

    const QJsonObject clean = call("POST", QStringLiteral("api/database/clean"), true).object();
    EXPECT_EQ(text(clean.value(QStringLiteral("operation"))), "clean_database");
    EXPECT_TRUE(clean.value(QStringLiteral("deleted")).isDouble());
    EXPECT_TRUE(clean.value(QStringLiteral("unlinked")).isDouble());

    // The refusal comes first, while there are still marks to clear; the check over the library
    // follows the request that has the key.
    EXPECT_EQ(call("DELETE", QStringLiteral("api/database/isnew")).status, 401);
    ASSERT_EQ(call("DELETE", QStringLiteral("api/database/isnew"), true).status, 200);
    for (const FakeArchive &a : library().archives())
        EXPECT_FALSE(a.isNew);

    EXPECT_EQ(get(QStringLiteral("api/database/backup")).status, 401);
    const QJsonObject backup = get(QStringLiteral("api/database/backup"), true).object();
    EXPECT_EQ(backup.value(QStringLiteral("archives")).toArray().size(), 30);
    EXPECT_EQ(backup.value(QStringLiteral("categories")).toArray().size(), library().categories().size());
    EXPECT_EQ(backup.value(QStringLiteral("tankoubons")).toArray().size(), library().tankoubons().size());
    const QJsonObject first = backup.value(QStringLiteral("archives")).toArray().first().toObject();
    for (const char *member : {"arcid", "title", "tags", "summary", "thumbhash", "filename"})
        EXPECT_TRUE(first.contains(QLatin1String(member))) << member;

    // The backup runs as a job and the reply only names it. Jobs are finished by hand below, so
    // the test can see the state before completion without depending on timing.
    const int job = call("POST", QStringLiteral("api/database/backup"), true).object().value(QStringLiteral("job")).toInt();
    EXPECT_EQ(get(QStringLiteral("api/database/backup/%1").arg(job), true).status, 400) << "not finished yet";
    server().jobs().finish(job);
    const HttpResult file = get(QStringLiteral("api/database/backup/%1").arg(job), true);
    ASSERT_EQ(file.status, 200);
    // The file name carries the job number: job 7 is offered as backup_7.json.
    EXPECT_EQ(file.header("Content-Disposition"), QByteArrayLiteral("attachment;filename=\"backup_") + QByteArray::number(job) + ".json\"");
}

TEST_F(LibraryRoutesTest, WorkerPluginsAndMaintenance)
{
    QJsonObject status = get(QStringLiteral("api/shinobu"), true).object();
    EXPECT_EQ(text(status.value(QStringLiteral("operation"))), "shinobu_status");
    EXPECT_EQ(status.value(QStringLiteral("is_alive")).toInt(), 1);
    // Kept for the comparison after the restart, which has to report a different process id.
    const int pid = status.value(QStringLiteral("pid")).toInt();
    EXPECT_GT(pid, 0);
    // The restart that follows begins from a stopped worker, so it has to bring it back to life
    // and not merely swap the id.
    ASSERT_EQ(call("POST", QStringLiteral("api/shinobu/stop"), true).status, 200);
    EXPECT_EQ(get(QStringLiteral("api/shinobu"), true).object().value(QStringLiteral("is_alive")).toInt(), 0);
    const int restarted = call("POST", QStringLiteral("api/shinobu/restart"), true).object().value(QStringLiteral("new_pid")).toInt();
    EXPECT_NE(restarted, pid);
    EXPECT_EQ(get(QStringLiteral("api/shinobu"), true).object().value(QStringLiteral("is_alive")).toInt(), 1);
    const QJsonObject rescan = call("POST", QStringLiteral("api/shinobu/rescan"), true).object();
    EXPECT_EQ(text(rescan.value(QStringLiteral("operation"))), "shinobu_rescan");
    EXPECT_TRUE(rescan.value(QStringLiteral("new_pid")).isDouble());

    const QJsonArray metadata = get(QStringLiteral("api/plugins/metadata"), true).array();
    ASSERT_FALSE(metadata.isEmpty());
    for (const QJsonValue &v : metadata) {
        const QJsonObject p = v.toObject();
        EXPECT_EQ(text(p.value(QStringLiteral("type"))), "metadata");
        for (const char *member : {"author", "description", "name", "icon", "namespace", "version", "oneshot_arg"})
            EXPECT_TRUE(p.value(QLatin1String(member)).isString()) << member;
        EXPECT_TRUE(p.value(QStringLiteral("parameters")).isArray());
    }
    EXPECT_TRUE(metadata.first().toObject().value(QStringLiteral("oneshot_arg")).toString().contains(QLatin1String("<br/>")));
    // The list of all plugins must be longer than the metadata list, so the library of plugins has
    // to include at least one of another type.
    EXPECT_GT(get(QStringLiteral("api/plugins/all"), true).array().size(), metadata.size());
    EXPECT_EQ(get(QStringLiteral("api/plugins/widget"), true).status, 400);

    const QString archive = library().archives().first().id;
    // The two plugins cover both outcomes. "success" is a number, 1 or 0, and the error text of
    // the failing one arrives HTML-escaped. A plugin name that isn't known is refused with 400
    // instead.
    const QJsonObject used = call("POST", QStringLiteral("api/plugins/use?plugin=faketagger&id=%1&arg=").arg(archive), true).object();
    EXPECT_EQ(used.value(QStringLiteral("success")).toInt(), 1);
    EXPECT_EQ(text(used.value(QStringLiteral("operation"))), "use_plugin");
    EXPECT_FALSE(used.value(QStringLiteral("data")).toObject().value(QStringLiteral("new_tags")).toString().isEmpty());
    const QJsonObject failed = call("POST", QStringLiteral("api/plugins/use?plugin=fakefail&id=%1&arg=").arg(archive), true).object();
    EXPECT_EQ(failed.value(QStringLiteral("success")).toInt(), 0);
    EXPECT_TRUE(failed.value(QStringLiteral("error")).toString().contains(QLatin1String("&amp;")));
    EXPECT_EQ(call("POST", QStringLiteral("api/plugins/use?plugin=nothing&id=%1&arg=").arg(archive), true).status, 400);
    EXPECT_GT(call("POST", QStringLiteral("api/plugins/queue?plugin=faketagger&id=%1").arg(archive), true)
                  .object()
                  .value(QStringLiteral("job"))
                  .toInt(),
              0);

    // Clears the flags first; otherwise the final loop could pass without the job having done
    // anything. The thumbnails count as ready once the job is finished.
    library().updateAllArchives([](FakeArchive &a) { a.thumbnailReady = false; });
    const QJsonObject regen = call("POST", QStringLiteral("api/regen_thumbs?force=1"), true).object();
    EXPECT_EQ(text(regen.value(QStringLiteral("operation"))), "regen_thumbnails");
    server().jobs().finish(regen.value(QStringLiteral("job")).toInt());
    for (const FakeArchive &a : library().archives())
        EXPECT_TRUE(a.thumbnailReady);

    // The argument decodes to "[]", an empty JSON list. The job's number from this reply is then
    // used to ask for its details.
    const QJsonObject queued = call("POST", QStringLiteral("api/minion/find_duplicates/queue?args=%5B%5D"), true).object();
    EXPECT_EQ(text(queued.value(QStringLiteral("operation"))), "queue_minion_job");
    const QJsonObject detail = get(QStringLiteral("api/minion/%1/detail").arg(queued.value(QStringLiteral("job")).toInt()), true).object();
    for (const char *member : {"args", "attempts", "children", "created", "delayed", "expires", "finished", "id", "lax",
                               "notes", "parents", "priority", "queue", "result", "retried", "retries", "started",
                               "state", "task", "time", "worker"})
        EXPECT_TRUE(detail.contains(QLatin1String(member))) << member;
    EXPECT_EQ(call("POST", QStringLiteral("api/minion/bogus/queue?args=%5B%5D"), true).status, 400);

    const QJsonObject temp = call("DELETE", QStringLiteral("api/tempfolder"), true).object();
    EXPECT_EQ(text(temp.value(QStringLiteral("operation"))), "cleantemp");
    EXPECT_EQ(temp.value(QStringLiteral("newsize")).toInt(), 0);
    const HttpResult noUrl = call("POST", QStringLiteral("api/download_url"), true);
    EXPECT_EQ(noUrl.status, 400);
    EXPECT_EQ(text(noUrl.object().value(QStringLiteral("error"))), "No URL specified.");
}

TEST_F(LibraryRoutesTest, JsonLoosenessRewritesTheChosenRoutesOnly)
{
    // Only booleans are set here, and other kinds of values keep their defaults.
    JsonLooseness numbers;
    numbers.booleans = JsonLooseness::Booleans::Numbers;
    server().setJsonLooseness("GET", QStringLiteral("/api/info"), numbers);
    const QJsonObject info = get(QStringLiteral("api/info")).object();
    EXPECT_TRUE(info.value(QStringLiteral("has_password")).isDouble());
    EXPECT_EQ(info.value(QStringLiteral("has_password")).toInt(), 1);
    // The rule names one route, so the archive list must still send a real boolean.
    EXPECT_TRUE(get(QStringLiteral("api/archives")).array().first().toObject().value(QStringLiteral("isnew")).isBool());

    JsonLooseness texts;
    texts.numbers = JsonLooseness::Numbers::Texts;
    texts.booleans = JsonLooseness::Booleans::NumberTexts;
    // An empty method and "*" reach both routes read below. The first rule stays in place, so
    // /api/info now matches two of them: the older would give the number 1, the newer gives the
    // text "1".
    server().setJsonLooseness({}, QStringLiteral("*"), texts);
    const QJsonObject archive = get(QStringLiteral("api/archives")).array().first().toObject();
    EXPECT_TRUE(archive.value(QStringLiteral("pagecount")).isString());
    EXPECT_TRUE(archive.value(QStringLiteral("isnew")).isString());
    // The rule added last wins, as with faults.
    EXPECT_EQ(get(QStringLiteral("api/info")).object().value(QStringLiteral("has_password")), QJsonValue(QStringLiteral("1")));

    // Removes both rules, not just the last. If the first were left, the value would be a number
    // again.
    server().clearJsonLooseness();
    EXPECT_TRUE(get(QStringLiteral("api/info")).object().value(QStringLiteral("has_password")).isBool());
}

TEST_F(LibraryRoutesTest, FaultsOfTheHttpServerApplyToItsRoutes)
{
    Fault fault;
    fault.status = 503;
    fault.body = QByteArrayLiteral("<html>Maintenance</html>");
    fault.contentType = "text/html";
    // The fault is used up by one request, so the first gets the 503 with the given body and the
    // second the normal reply.
    fault.times = 1;
    server().http().addFault("GET", QStringLiteral("/api/info"), fault);
    const HttpResult first = get(QStringLiteral("api/info"));
    EXPECT_EQ(first.status, 503);
    EXPECT_EQ(first.body, QByteArray("<html>Maintenance</html>"));
    EXPECT_EQ(get(QStringLiteral("api/info")).status, 200);
}

namespace {

// Runs the same server under a path prefix, to show that routing and the links inside replies both
// take it into account.
class PrefixedServerTest : public FakeServerFixture
{
protected:
    void adjust(FakeLanraragiServer::Options &options) override { options.settings.urlPrefix = QStringLiteral("/lrr"); }
};

} // namespace

TEST_F(PrefixedServerTest, EverythingLivesUnderTheUrlPrefix)
{
    EXPECT_TRUE(server().baseUrl().toString().endsWith(QLatin1String("/lrr/")));
    EXPECT_EQ(get(QStringLiteral("api/info")).status, 200);
    // Goes around get(), which works below the base address, and asks for the route at the root,
    // where nothing may answer.
    EXPECT_EQ(m_http.get(rootUrl(QStringLiteral("/api/info"))).status, 404);
    const FakeArchive archive = library().archives().first();
    const QJsonArray pages = get(QStringLiteral("api/archives/%1/files").arg(archive.id)).object().value(QStringLiteral("pages")).toArray();
    ASSERT_FALSE(pages.isEmpty());
    const QString first = pages.first().toString();
    EXPECT_TRUE(first.startsWith(QLatin1String("/lrr/api/archives/")));
    // The page path in the reply already has the prefix, so it is resolved against the root.
    // Putting it below the base address would apply the prefix twice.
    const HttpResult page = m_http.get(rootUrl(first));
    ASSERT_EQ(page.status, 200);
    EXPECT_FALSE(QImage::fromData(page.body).isNull());
}

TEST(FakeServerProgramTest, DemoProgramServesAndStopsOnSigterm)
{
    const QString program = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/tavrel-fake-server"))
                                .absoluteFilePath();
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "the demo program is not built next to the tests: " << program.toStdString();

    // Port 0 lets the system choose a free port, so parallel runs don't collide; the real one has
    // to be read from the output. If an assertion leaves the test early, the destructor of
    // QProcess kills the program.
    QProcess process;
    process.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--api-key"), QStringLiteral("k3y"),
                            QStringLiteral("--archives"), QStringLiteral("4"), QStringLiteral("--seed"), QStringLiteral("9")});
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray output;
    QRegularExpressionMatch address;
    // The first capture group is the whole base address with its closing slash. The slash matters,
    // because resolving a relative path against it appends to the address.
    const QRegularExpression pattern(QStringLiteral("Address: (http://127\\.0\\.0\\.1:\\d+/)"));
    // The two lines are written (and flushed) one after the other, so they may arrive in separate reads.
    while (!(address = pattern.match(QString::fromUtf8(output))).hasMatch() || !output.contains("API key: k3y\n")) {
        // Waits for more output, at most ten seconds each time. It also fails when the program
        // ends early, and what was read so far is printed with the failure.
        ASSERT_TRUE(process.waitForReadyRead(10000)) << output.toStdString();
        output += process.readAllStandardOutput();
    }
    EXPECT_TRUE(output.contains("API key: k3y"));

    BlockingHttp http;
    const QUrl base(address.captured(1));
    const HttpResult info = http.get(base.resolved(QUrl(QStringLiteral("api/info"))));
    EXPECT_EQ(info.status, 200);
    EXPECT_EQ(http.get(base.resolved(QUrl(QStringLiteral("api/archives")))).array().size(), 4);
    EXPECT_EQ(http.get(base.resolved(QUrl(QStringLiteral("api/shinobu")))).status, 401);
    // The header carries the key in base64, not as it was given on the command line. The request
    // before it shows that the same route answers 401 without the header.
    EXPECT_EQ(http.get(base.resolved(QUrl(QStringLiteral("api/shinobu"))), {{"Authorization", "Bearer " + QByteArray("k3y").toBase64()}}).status,
              200);

    // Sends SIGTERM on Unix. A program that did not handle it would be ended by the signal and
    // reported as CrashExit, so NormalExit with code 0 shows an orderly stop.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // The loop above already took the start-up lines out of the buffer, so this reads what was
    // printed after them.
    EXPECT_TRUE(process.readAllStandardOutput().contains("Stopped."));
}
