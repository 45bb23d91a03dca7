/*
 * Checks what a reload of the archive index does to the profile's local bookmarks and to the
 * bookmark category on the fake server. A test first sets the category and the local bookmarks,
 * then reloads, then compares both sides and, where it matters, the request log and the saved
 * profiles file. The server counts pages from 1 and a local bookmark from 0, so progress 3 is
 * expected as page 2. The failure and gate tests reuse the same start but expect the bookmarks to
 * stay as they were.
 */
#include "tests/Shared/Archives/ArchivesFixture.h"

#include "Shared/Models/BookmarkedArchive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;
using Tavrel::Shared::Models::BookmarkedArchive;
using Tavrel::Tools::Fault;

namespace {

// An id the server has never had.
const QString gone = QStringLiteral("00000000000000000000000000000000deadbeef");

class BookmarkSyncTest : public ArchivesFixture
{
protected:
    void SetUp() override
    {
        ArchivesFixture::SetUp();
        // A failed ASSERT in the base set-up returns from that function only. Without this check
        // the lines below could use a profile or server that was never made.
        if (HasFatalFailure())
            return;
        m_profile->setSynchronizeBookmarks(true);
        m_link = m_server->library().bookmarkLink();
        // The ids come sorted, so ids[0], ids[1] and so on name the same archives in every test of
        // this file.
        ids = serverIds();
        // The server's progress: archive 0 on page 5, archive 1 on page 3 (counted from 1).
        m_server->library().updateArchive(ids[0], [](Tavrel::Tools::FakeArchive &a) { a.progress = 5; });
        m_server->library().updateArchive(ids[1], [](Tavrel::Tools::FakeArchive &a) { a.progress = 3; });
    }

    void setCategory(const QStringList &members)
    {
        m_server->library().updateCategory(m_link, [&members](Tavrel::Tools::FakeCategory &c) { c.archives = members; });
    }
    // The result is dereferenced unchecked, so m_link must name a category that exists.
    [[nodiscard]] QStringList category() const { return m_server->library().category(m_link)->archives; }

    // Each tuple is id, page counted from 0, and total pages. Every call makes new records, so a
    // pointer taken from an earlier list is not shared with the new one.
    void setBookmarks(const QList<std::tuple<QString, int, int>> &marks)
    {
        QList<std::shared_ptr<BookmarkedArchive>> list;
        for (const auto &[id, page, total] : marks)
            list << std::make_shared<BookmarkedArchive>(id, page, total);
        m_profile->setBookmarks(list);
    }
    // "id:page/total" of each local bookmark, in order.
    [[nodiscard]] QStringList bookmarks() const
    {
        QStringList shown;
        for (const std::shared_ptr<BookmarkedArchive> &b : m_profile->bookmarks())
            shown << QStringLiteral("%1:%2/%3").arg(b->archiveID).arg(b->page).arg(b->totalPages);
        return shown;
    }
    // Gives an expected bookmark the same text form as bookmarks() does, so whole lists compare as
    // strings: page 2 of 20 in archive x is "x:2/20".
    [[nodiscard]] static QString mark(const QString &id, int page, int total)
    {
        return QStringLiteral("%1:%2/%3").arg(id).arg(page).arg(total);
    }
    [[nodiscard]] int pages(const QString &id) const { return m_server->library().archive(id)->pageCount; }
    // Matches by prefix, as the path goes on after the category's id. It counts from the last
    // clearing of the request log.
    [[nodiscard]] qsizetype categoryRemovals() const
    {
        const QList<Tavrel::Tools::FakeRequest> log = m_server->http().requestLog();
        return std::count_if(log.cbegin(), log.cend(), [](const Tavrel::Tools::FakeRequest &r) {
            return r.method == "DELETE" && r.path.startsWith(QStringLiteral("/api/categories/"));
        });
    }
    // The bookmarks as the profiles file holds them, once every requested save is written.
    [[nodiscard]] QStringList savedBookmarks()
    {
        run(m_settings->flushProfileSave());
        QStringList saved;
        // A file that cannot be read gives empty bytes, then an empty array, so the result is an
        // empty list and not an error.
        const QJsonArray profiles = QJsonDocument::fromJson(fileBytes(m_settings->profilesPathLocation())).array();
        for (const QJsonValue &profile : profiles) {
            if (profile.toObject().value(QStringLiteral("uid")).toString() != m_profile->uid())
                continue;
            for (const QJsonValue &b : profile.toObject().value(QStringLiteral("bookmarks")).toArray()) {
                const QJsonObject o = b.toObject();
                saved << mark(o.value(QStringLiteral("archiveID")).toString(), o.value(QStringLiteral("page")).toInt(),
                              o.value(QStringLiteral("totalPages")).toInt());
            }
        }
        return saved;
    }

    QString m_link;
    QStringList ids;
};

// Covers each case in one reload: archive 1 is on both sides, archive 0 only in the category,
// archive 2 only local, and the gone id in no index.
TEST_F(BookmarkSyncTest, LocalBookmarksFollowTheServerCategory)
{
    setCategory({ids[1], gone, ids[0]});
    // Archive 1 is bookmarked on page 0; archive 2 only here.
    setBookmarks({{ids[1], 0, pages(ids[1])}, {ids[2], 1, pages(ids[2])}});

    reload(true);

    // Progress 3 moves archive 1 from page 0 to 2, and progress 5 brings archive 0 in on page 4.
    // Archive 2 is not in the category and loses its bookmark.
    const QStringList expected{mark(ids[1], 2, pages(ids[1])), mark(ids[0], 4, pages(ids[0]))};
    EXPECT_EQ(bookmarks(), expected);
    EXPECT_EQ(category(), QStringList({ids[1], ids[0]})) << "the dangling id is taken off the server's category";
    // One removal, for the gone id. Dropping the local bookmark of archive 2 must not send
    // another.
    EXPECT_EQ(categoryRemovals(), 1);
    EXPECT_EQ(savedBookmarks(), expected);
}

TEST_F(BookmarkSyncTest, WithoutServerProgressPagesStayLocal)
{
    m_server->updateSettings([](Tavrel::Tools::FakeServerSettings &s) { s.serverTracksProgress = false; });
    // The control flags were set from the report taken while connecting, so it is taken again to
    // make them agree with the changed setting.
    reportServer();
    setCategory({ids[1], ids[0]});
    setBookmarks({{ids[1], 7, pages(ids[1])}});

    reload(true);

    // The library still holds progress 3 and 5, but neither is used: archive 1 keeps its local
    // page 7 and the new bookmark of archive 0 starts on page 0.
    EXPECT_EQ(bookmarks(), QStringList({mark(ids[1], 7, pages(ids[1])), mark(ids[0], 0, pages(ids[0]))}));
}

TEST_F(BookmarkSyncTest, ChangedBookmarkIsACopySoAHeldRecordIsNotWrittenUnderItsReader)
{
    setCategory({ids[1]});
    setBookmarks({{ids[1], 0, pages(ids[1])}});
    const std::shared_ptr<BookmarkedArchive> held = m_profile->bookmarks().first();

    reload(true);

    // Had the reload changed the record in place, the held pointer would show page 2 as well.
    EXPECT_EQ(held->page, 0);
    EXPECT_EQ(m_profile->bookmarks().first()->page, 2);
}

struct FailedLoad
{
    const char *name;
    const char *method;
    const char *path;
};

// The test framework finds this by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Without it a failure would print the raw bytes of the parameter.
void PrintTo(const FailedLoad &c, std::ostream *os)
{
    *os << c.name;
}

class BookmarkSyncFailedLoadTest : public BookmarkSyncTest, public ::testing::WithParamInterface<FailedLoad>
{
};

// The set-up holds both things a successful reload would remove, the gone id in the category and
// the local bookmark of archive 2, so a removal based on incomplete data would show here.
TEST_P(BookmarkSyncFailedLoadTest, FailedLoadRemovesNothingAnywhere)
{
    setCategory({ids[1], gone});
    setBookmarks({{ids[1], 0, pages(ids[1])}, {ids[2], 1, pages(ids[2])}});
    const QStringList before = bookmarks();
    Fault failing;
    failing.status = 500;
    m_server->http().addFault(GetParam().method, QString::fromLatin1(GetParam().path), failing);

    reload(true);

    EXPECT_EQ(bookmarks(), before);
    EXPECT_EQ(category(), QStringList({ids[1], gone}));
    EXPECT_EQ(categoryRemovals(), 0);
}

// One row for each request made to fail. The name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Failures, BookmarkSyncFailedLoadTest,
                         ::testing::Values(FailedLoad{"ArchiveList", "GET", "/api/archives"},
                                           FailedLoad{"ServerInformation", "GET", "/api/info"},
                                           FailedLoad{"BookmarkLink", "GET", "/api/categories/bookmark_link"}),
                         [](const ::testing::TestParamInfo<FailedLoad> &param) { return std::string(param.param.name); });

// Here the archive list does arrive and only the category's own request fails. The index is
// therefore complete, while an unread category must not be taken for an empty one, which would
// drop both bookmarks.
TEST_F(BookmarkSyncTest, CategoryThatDoesNotArriveChangesNoBookmark)
{
    setCategory({ids[1]});
    setBookmarks({{ids[1], 0, pages(ids[1])}, {ids[2], 1, pages(ids[2])}});
    const QStringList before = bookmarks();
    Fault failing;
    failing.status = 500;
    m_server->http().addFault("GET", QStringLiteral("/api/categories/{id}"), failing);

    reload(true);

    EXPECT_EQ(bookmarks(), before);
    EXPECT_EQ(indexIds(), serverIds());
}

TEST_F(BookmarkSyncTest, IndexFromTheCacheLeavesUnknownIdsOnTheServer)
{
    // Nothing is cached yet, so this unforced reload fills the cache that the second one reads.
    reload();
    // Added on the server after the cache was filled, and bookmarked there.
    Tavrel::Tools::FakeArchive added = *m_server->library().archive(ids[3]);
    added.id = QStringLiteral("feedfacefeedfacefeedfacefeedfacefeedface");
    m_server->library().addArchive(added);
    setCategory({ids[1], added.id});
    m_server->http().clearRequestLog();
    // One hour on, the cached index is still used, as the zero list requests below confirm.
    m_now += 3600;

    reload();

    EXPECT_EQ(archiveListRequests(), 0);
    EXPECT_EQ(category(), QStringList({ids[1], added.id})) << "a day-old index cannot tell new from gone";
    EXPECT_EQ(categoryRemovals(), 0);
    EXPECT_EQ(bookmarks(), QStringList({mark(ids[1], 2, pages(ids[1]))}));

    // The next refresh from the server knows it.
    reload(true);
    EXPECT_EQ(bookmarks(), QStringList({mark(ids[1], 2, pages(ids[1])), mark(added.id, 0, pages(ids[3]))}));
}

TEST_F(BookmarkSyncTest, TankoubonsAndInvalidIdsInTheCategoryAreLeftAlone)
{
    // The last two members are missing from the index just like a dangling id, but they are not
    // archive ids, so their absence is no reason to remove them. The last one also holds slashes
    // and dots that would change a request path.
    const QStringList members{ids[1], QStringLiteral("TANK_1710000000"), QStringLiteral("a b/../c")};
    setCategory(members);

    reload(true);

    EXPECT_EQ(category(), members);
    EXPECT_EQ(categoryRemovals(), 0);
    EXPECT_EQ(bookmarks(), QStringList({mark(ids[1], 2, pages(ids[1]))}));
}

TEST_F(BookmarkSyncTest, IncrementalCachingLooksBookmarkedArchivesUp)
{
    // Stored before the reload, which then does not put the whole library in the index: it ends up
    // with just the bookmarked archive whose lookup succeeded.
    m_storage->storeObjectRoamed(QStringLiteral("UseIncrementalCaching"), true);
    setCategory({ids[0], gone});

    reload(true);

    EXPECT_EQ(bookmarks(), QStringList({mark(ids[0], 4, pages(ids[0]))}));
    EXPECT_EQ(indexIds(), QStringList({ids[0]}));
    // The lookup of the gone id failed, and a failed lookup proves nothing.
    EXPECT_EQ(category(), QStringList({ids[0], gone}));
}

struct Gate
{
    const char *name;
    bool synchronize;
    bool withKey;
    const char *version;
};

void PrintTo(const Gate &c, std::ostream *os)
{
    *os << c.name;
}

class BookmarkSyncGateTest : public BookmarkSyncTest, public ::testing::WithParamInterface<Gate>
{
};

// The category and the local bookmarks name different archives, so a synchronisation that ran
// anyway would change the list. The index must still fill, as the conditions hold back the
// bookmarks only.
TEST_P(BookmarkSyncGateTest, NoSynchronisationWithoutItsConditions)
{
    const Gate c = GetParam();
    m_server->updateSettings([&c](Tavrel::Tools::FakeServerSettings &s) { s.version = QString::fromLatin1(c.version); });
    if (!c.withKey)
        connectWithKey(false);
    else
        reportServer();
    // Set after the branch above, because connecting without the key replaces m_profile with a new
    // profile.
    m_profile->setSynchronizeBookmarks(c.synchronize);
    setCategory({ids[0]});
    setBookmarks({{ids[2], 1, pages(ids[2])}});
    m_server->http().clearRequestLog();

    reload(true);

    EXPECT_EQ(indexIds(), serverIds());
    EXPECT_EQ(bookmarks(), QStringList({mark(ids[2], 1, pages(ids[2]))}));
    EXPECT_EQ(requestsTo("GET", QStringLiteral("/api/categories/") + m_link), 0);
}

// Each row breaks one condition and keeps the other two, so a failure points to the check that did
// not hold.
INSTANTIATE_TEST_SUITE_P(Conditions, BookmarkSyncGateTest,
                         ::testing::Values(Gate{"SynchronisationOff", false, true, "0.9.81"},
                                           Gate{"NoApiKey", true, false, "0.9.81"},
                                           Gate{"ServerBefore0940", true, true, "0.9.39"}),
                         [](const ::testing::TestParamInfo<Gate> &param) { return std::string(param.param.name); });

} // namespace
