/*
 * Runs the category, database, search and tankoubon calls against the fake server, comparing each
 * request with its exact target and, where data changes, the library afterwards. The search tests
 * matter most for compatibility: the query depends on the version of the connected server, which
 * they set before searching. As in other provider tests, the copies taken from the library do not
 * follow later changes, so the state is looked up again after a call.
 */
#include "Shared/Http/HttpClient.h"
#include "Shared/Providers/CategoriesProvider.h"
#include "Shared/Providers/DatabaseProvider.h"
#include "Shared/Providers/SearchProvider.h"
#include "Shared/Providers/TankoubonsProvider.h"
#include "tests/Shared/Providers/ProvidersFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Providers;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;

namespace {

class LibraryProvidersTest : public ProvidersFixture
{
protected:
    // A category without search text is one whose archives are listed by id, which is what the
    // tests need for adding and removing.
    [[nodiscard]] FakeCategory staticCategory() const
    {
        for (const FakeCategory &category : m_server->library().categories()) {
            if (category.search.isEmpty())
                return category;
        }
        // This marks the test as failed without leaving the function, since a fatal assertion
        // cannot be used where a value is returned. The caller goes on with an empty category.
        ADD_FAILURE() << "the library has no static category";
        return {};
    }
};

TEST_F(LibraryProvidersTest, CategoriesOneAndAll)
{
    const auto categories = run(CategoriesProvider::getCategories());
    ASSERT_TRUE(categories);
    EXPECT_EQ(lastRequest().target, "/api/categories");
    ASSERT_EQ(categories->size(), library().categories().size());

    // The last category is used, so a reply that always held the first would not match.
    const FakeCategory wanted = library().categories().last();
    const auto category = run(CategoriesProvider::getCategory(wanted.id));
    ASSERT_TRUE(category);
    EXPECT_EQ(category->id, wanted.id);
    EXPECT_EQ(category->name, wanted.name);
    EXPECT_EQ(lastRequest().target, QByteArray("/api/categories/") + wanted.id.toLatin1());
}

TEST_F(LibraryProvidersTest, ArchivesGoIntoAndOutOfACategory)
{
    const FakeCategory category = staticCategory();
    // An archive that is not yet in the category is needed, or adding it would change nothing. The
    // loop runs on to the end and keeps the last one it finds; the assertion after it fails if the
    // category already holds them all.
    QString outsider;
    for (const FakeArchive &archive : library().archives()) {
        if (!category.archives.contains(archive.id))
            outsider = archive.id;
    }
    ASSERT_FALSE(outsider.isEmpty());
    const QByteArray path = QByteArray("/api/categories/") + category.id.toLatin1() + '/' + outsider.toLatin1();

    EXPECT_TRUE(run(CategoriesProvider::addArchiveToCategory(category.id, outsider)));
    EXPECT_EQ(lastRequest().method, "PUT");
    EXPECT_EQ(lastRequest().target, path);
    // Checked in the library after each step, so removal starts from a category that is known to
    // contain the archive.
    EXPECT_TRUE(library().category(category.id)->archives.contains(outsider));

    EXPECT_TRUE(run(CategoriesProvider::removeArchiveFromCategory(category.id, outsider)));
    EXPECT_EQ(lastRequest().method, "DELETE");
    EXPECT_EQ(lastRequest().target, path);
    EXPECT_FALSE(library().category(category.id)->archives.contains(outsider));
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(LibraryProvidersTest, BookmarkLinkReadSetAndRemoved)
{
    const auto current = run(CategoriesProvider::getBookmarkLink());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->category_id, library().bookmarkLink());
    EXPECT_EQ(lastRequest().target, "/api/categories/bookmark_link");

    const FakeCategory category = library().categories().at(1);
    // The test counts on the category at index 1 being one without search text. A change to the
    // sample library shows up here and not as a puzzling reply below.
    ASSERT_TRUE(category.search.isEmpty());
    const auto set = run(CategoriesProvider::setBookmarkLink(category.id));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->category_id, category.id);
    EXPECT_EQ(lastRequest().method, "PUT");
    EXPECT_EQ(lastRequest().target, QByteArray("/api/categories/bookmark_link/") + category.id.toLatin1());
    EXPECT_EQ(library().bookmarkLink(), category.id);

    const auto removed = run(CategoriesProvider::deleteBookmarkLink());
    ASSERT_TRUE(removed);
    EXPECT_EQ(lastRequest().method, "DELETE");
    EXPECT_EQ(lastRequest().target, "/api/categories/bookmark_link");
    // With no link set, the library holds an empty id.
    EXPECT_TRUE(library().bookmarkLink().isEmpty());
}

TEST_F(LibraryProvidersTest, TagStatistics)
{
    const auto stats = run(DatabaseProvider::getTagStats());
    ASSERT_TRUE(stats);
    EXPECT_EQ(lastRequest().target, "/api/database/stats");
    ASSERT_FALSE(stats->isEmpty());
    for (const auto &entry : *stats)
        EXPECT_FALSE(entry.text.isEmpty());
}

TEST_F(LibraryProvidersTest, BackupIsKeptAsSentUnderAFixedName)
{
    // Whatever name the server gives, the backup is offered as database_backup.json.
    Fault named;
    // Only the header is replaced; the body stays the server's, so the JSON check below still sees
    // a real backup.
    named.transform = [](FakeResponse response) {
        response.setHeader("Content-Disposition", "attachment;filename=\"backup_42.txt\"");
        return response;
    };
    server().http().addFault("GET", QStringLiteral("/api/database/backup"), named);

    const auto payload = run(DatabaseProvider::backupJSON());
    ASSERT_TRUE(payload);
    EXPECT_EQ(lastRequest().target, "/api/database/backup");
    EXPECT_EQ(payload->name + payload->type, QStringLiteral("database_backup.json"));
    EXPECT_EQ(payload->type, QStringLiteral(".json"));
    // Unlike an archive download, the backup is held in memory, and its text is read from data.
    EXPECT_FALSE(payload->isFile());
    QJsonParseError error;
    const QJsonDocument backup = QJsonDocument::fromJson(payload->data, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_TRUE(backup.object().contains(QStringLiteral("archives")));
}

TEST_F(LibraryProvidersTest, ABackupLedToAnotherOriginIsRefused)
{
    SignInElsewhere elsewhere;
    ASSERT_TRUE(elsewhere.start());
    const Fault portal = elsewhere.redirect();
    server().http().addFault("GET", QStringLiteral("/api/database/backup"), portal);

    // Its sign-in page would otherwise be offered for saving as the backup.
    EXPECT_FALSE(run(DatabaseProvider::backupJSON()));
    ASSERT_EQ(m_notifications.received().size(), 1);
    EXPECT_EQ(m_notifications.received().first().title, QStringLiteral("Network Error"));
    EXPECT_EQ(m_notifications.received().first().content, Http::HttpErrors::redirectedElsewhere());
    // The empty log shows that the redirect was not followed at all, which is more than its answer
    // being thrown away.
    EXPECT_TRUE(elsewhere.requestLog().isEmpty());
}

TEST_F(LibraryProvidersTest, ClearsEveryNewMark)
{
    // All marks are set beforehand, so finding none afterwards is the work of the call.
    library().updateAllArchives([](FakeArchive &a) { a.isNew = true; });
    EXPECT_TRUE(run(DatabaseProvider::clearAllNew()));
    EXPECT_EQ(lastRequest().method, "DELETE");
    EXPECT_EQ(lastRequest().target, "/api/database/isnew");
    for (const FakeArchive &archive : library().archives())
        EXPECT_FALSE(archive.isNew);
}

TEST_F(LibraryProvidersTest, SearchParametersInOrder)
{
    struct Case
    {
        const char *name;
        const char *version; // of the connected server
        std::optional<QString> category;
        QByteArray target;
    };
    const FakeCategory category = staticCategory();
    // The server wants the index of the first hit, not a page number. Pages count from 0, so 25
    // hits per page and page 3 give start=75. The space in "a b" is sent as %20.
    const QByteArray base = "/api/search?start=75&newonly=true&untaggedonly=false&filter=a%20b";
    const QByteArray tail = "&sortby=title&order=desc";
    // The category has its place between filter and sortby, and an empty one is left out just like
    // none. From 0.9.80 on, groupby_tanks=false is added at the end; 0.9.79 is not sent it.
    const Case cases[] = {
        {"older server", "0.9.79", std::nullopt, base + tail},
        {"empty category", "0.9.79", QStringLiteral(""), base + tail},
        {"with category", "0.9.79", category.id, base + "&category=" + category.id.toLatin1() + tail},
        {"0.9.80 asks not to group", "0.9.80", std::nullopt, base + tail + "&groupby_tanks=false"},
        {"0.9.81 with category", "0.9.81", category.id,
         base + "&category=" + category.id.toLatin1() + tail + "&groupby_tanks=false"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, because the provider decides by the connected version which
        // parameters to send.
        connectedToVersion(QString::fromLatin1(c.version));
        const auto result = run(SearchProvider::search(25, 3, QStringLiteral("a b"), c.category, true, false,
                                                       QStringLiteral("title"), Models::Order::Descending));
        EXPECT_TRUE(result);
        EXPECT_EQ(lastRequest().target, c.target);
    }
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(LibraryProvidersTest, SearchFindsArchivesAndSendsBareNamesForNone)
{
    connectedToVersion(QStringLiteral("0.9.81"));
    const FakeArchive archive = firstArchive();
    const auto found = run(SearchProvider::search(100, 0, archive.title, std::nullopt, false, false,
                                                  QStringLiteral("title"), Models::Order::Ascending));
    ASSERT_TRUE(found);
    EXPECT_GE(found->recordsFiltered, 1);
    // A title may match several archives, so the test looks for the id anywhere among the hits and
    // asks only for at least one result.
    bool listed = false;
    for (const auto &hit : found->data)
        listed = listed || hit.arcid == archive.id;
    EXPECT_TRUE(listed);

    const auto all = run(SearchProvider::search(100, 0, std::nullopt, std::nullopt, false, true, std::nullopt,
                                                Models::Order::Ascending));
    EXPECT_TRUE(all);
    // A missing filter or sort key still goes out, as a bare name without "=". A missing category
    // is dropped entirely.
    EXPECT_EQ(lastRequest().target,
              "/api/search?start=0&newonly=false&untaggedonly=true&filter&sortby&order=asc&groupby_tanks=false");
}

TEST_F(LibraryProvidersTest, DiscardsTheSearchCache)
{
    EXPECT_TRUE(run(SearchProvider::discardCache()));
    EXPECT_EQ(lastRequest().method, "DELETE");
    EXPECT_EQ(lastRequest().target, "/api/search/cache");
}

TEST_F(LibraryProvidersTest, TankoubonBareOrWrapped)
{
    // Checked before first() is called, which needs a list that is not empty.
    ASSERT_FALSE(library().tankoubons().isEmpty());
    const FakeTankoubon tank = library().tankoubons().first();
    for (const bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "wrapped" : "bare");
        // The server can send the tankoubon itself or an object around it. Both forms must end up
        // in the same result, so the checks below do not depend on the setting.
        server().updateSettings([wrapped](FakeServerSettings &s) { s.wrappedTankoubonReply = wrapped; });
        const auto item = run(TankoubonsProvider::getTankoubon(tank.id, 0));
        ASSERT_TRUE(item);
        EXPECT_EQ(lastRequest().target, QByteArray("/api/tankoubons/") + tank.id.toLatin1() + "?include_full_data=0&page=0");
        EXPECT_EQ(item->result.id, tank.id);
        EXPECT_EQ(item->result.name, tank.name);
        // With include_full_data=0 the archives come as ids alone, in the library's order, and
        // full_data stays unset.
        EXPECT_EQ(item->result.archives, tank.archives);
        EXPECT_EQ(item->total, tank.archives.size());
        EXPECT_FALSE(item->result.full_data);
    }
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

} // namespace
