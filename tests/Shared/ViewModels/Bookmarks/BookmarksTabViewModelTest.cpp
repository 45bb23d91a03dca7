/*
 * Covers the bookmarks tab: filling its list from the profile, keeping the list in step with
 * deletions, and migrating bookmarks to the server's category. The list tests swap in dispatchers
 * that queue or fail, because the list is filled by way of the dispatcher. Deletions arrive as
 * messages, also from another thread. The migration tests run one scenario over a table of server
 * conditions and compare the server, the cached index, the profiles file and the notification
 * shown to the user.
 */
#include "Shared/Messages/DeleteArchiveMessage.h"
#include "Shared/Messages/Messenger.h"
#include "Shared/Services/IDispatcherService.h"
#include "Shared/ViewModels/Items/ArchiveListModel.h"
#include "tests/Shared/Tabs/QueuedDispatcherService.h"
#include "tests/Shared/ViewModels/Bookmarks/BookmarksFixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <stdexcept>
#include <thread>

namespace Tavrel::Testing {
namespace {

using Shared::Messages::Notification;
using Shared::Messages::NotificationSeverity;
using Shared::Models::Main::Archive;

// Runs actions in the call, and fails the next runAsync when told to.
class FailingDispatcher : public Shared::Services::IDispatcherService
{
public:
    void init() override {}
    void run(Action action) override { action(); }
    // Being a coroutine, it delivers the exception to whoever awaits the task, as a failing
    // asynchronous call would.
    QCoro::Task<> runAsync(Action action) override
    {
        if (failNext) {
            // Reset before the throw, so exactly one call fails and the following reload can
            // succeed.
            failNext = false;
            throw std::runtime_error("the dispatcher is gone");
        }
        action();
        co_return;
    }
    bool failNext = false;
};

class BookmarksTabTest : public BookmarksFixture
{
protected:
    // The view models receive the dispatcher at construction, so they are rebuilt after the swap.
    // The tester then attaches to the new list and aborts the run if the model's signals and rows
    // ever disagree.
    void useDispatcher(std::shared_ptr<Shared::Services::IDispatcherService> dispatcher)
    {
        m_dispatcher = std::move(dispatcher);
        makeViewModels();
        m_tester = std::make_unique<QAbstractItemModelTester>(m_bookmarks->archiveList(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // Goes through the shared messenger instead of calling the view model, so the tests depend on
    // its subscription. Just the id is filled in.
    static void sendDeletion(const QString &id)
    {
        Archive archive;
        archive.arcid = id;
        Shared::Messages::Messenger::defaultInstance().send(Shared::Messages::DeleteArchiveMessage(archive));
    }

    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST_F(BookmarksTabTest, AReloadListsTheFoundBookmarksInOrderOneDispatcherTripEach)
{
    const auto dispatcher = std::make_shared<QueuedDispatcherService>();
    useDispatcher(dispatcher);
    QSignalSpy emptyChanged(m_bookmarks.get(), &Shared::ViewModels::BookmarksTabViewModel::emptyChanged);
    setBookmarks({{archiveId(3), 0}, {goneId, 1}, {archiveId(1), 2}, {archiveId(0), 0}});

    // The task starts running at the call and is suspended when control returns, which keeps
    // reloading true while the second reload is tried.
    QCoro::Task<> first = m_bookmarks->reload();
    ASSERT_TRUE(m_bookmarks->reloading());
    // A second reload while one runs does nothing at all.
    run(m_bookmarks->reload());
    EXPECT_EQ(emptyChanged.count(), 0);
    run(std::move(first));

    EXPECT_EQ(listedIds(), (QStringList{archiveId(3), archiveId(1), archiveId(0)}));
    // Four bookmarks make three trips: the missing archive costs none, and the overlapping reload
    // added none.
    EXPECT_EQ(dispatcher->posted, 3);
    EXPECT_FALSE(m_bookmarks->empty());
    EXPECT_EQ(emptyChanged.count(), 1);
    EXPECT_FALSE(m_bookmarks->reloading());

    // Every reload announces the flag at its end, whether it moved or not.
    run(m_bookmarks->reload());
    // Still three entries, so a reload replaces the list and does not append to it.
    EXPECT_EQ(listedIds().size(), 3);
    EXPECT_EQ(emptyChanged.count(), 2);

    setBookmarks({{goneId, 0}});
    run(m_bookmarks->reload());
    EXPECT_TRUE(listedIds().isEmpty());
    EXPECT_TRUE(m_bookmarks->empty());
    EXPECT_EQ(emptyChanged.count(), 3);
}

TEST_F(BookmarksTabTest, AReloadThatFailsHalfWayLetsTheNextOneRun)
{
    const auto dispatcher = std::make_shared<FailingDispatcher>();
    useDispatcher(dispatcher);
    QSignalSpy emptyChanged(m_bookmarks.get(), &Shared::ViewModels::BookmarksTabViewModel::emptyChanged);
    setBookmarks({{archiveId(0), 0}, {archiveId(1), 0}});

    dispatcher->failNext = true;
    // The exception passes through reload to the caller, yet the busy flag must be cleared and the
    // end announced on the way out. A flag left set would turn every later reload into a no-op.
    EXPECT_THROW(run(m_bookmarks->reload()), std::runtime_error);
    EXPECT_FALSE(m_bookmarks->reloading());
    EXPECT_EQ(emptyChanged.count(), 1);

    run(m_bookmarks->reload());
    // Exactly two entries, so nothing from the failed attempt is left behind or listed twice.
    EXPECT_EQ(listedIds(), (QStringList{archiveId(0), archiveId(1)}));
}

TEST_F(BookmarksTabTest, AnArchiveDeletedAnywhereLeavesTheList)
{
    // The dispatcher stays the same; the call is made for the model tester it attaches.
    useDispatcher(m_dispatcher);
    setBookmarks({{archiveId(0), 0}, {archiveId(1), 0}});
    run(m_bookmarks->reload());
    QSignalSpy emptyChanged(m_bookmarks.get(), &Shared::ViewModels::BookmarksTabViewModel::emptyChanged);

    sendDeletion(archiveId(1));
    EXPECT_EQ(listedIds(), QStringList{archiveId(0)});
    sendDeletion(archiveId(4));
    EXPECT_EQ(listedIds(), QStringList{archiveId(0)});
    // Going from two entries to one does not change emptiness, and archive 4 was not listed, so
    // neither message raises the signal.
    EXPECT_EQ(emptyChanged.count(), 0);

    // From a worker: the list still changes on its own thread only.
    const QString last = archiveId(0);
    std::thread worker([last] { sendDeletion(last); });
    // The worker has finished sending by now, but the removal may still be waiting for this
    // thread's event loop. That is why emptiness is awaited by spinning and not checked at once.
    worker.join();
    EXPECT_TRUE(spinUntil([&] { return m_bookmarks->empty(); }));
    EXPECT_EQ(emptyChanged.count(), 1);
}

TEST_F(BookmarksTabTest, WithoutABookmarkCategoryTheMigrationOnlyExplains)
{
    // This clears the link known to the client, while the fake server keeps its category. The
    // category's content can therefore still be compared before and after.
    m_service->setBookmarkLink(QString());
    setBookmarks({{archiveId(0), 1}});
    const QStringList categoryBefore = m_server->library().category(m_server->library().bookmarkLink())->archives;
    m_server->http().clearRequestLog();

    run(m_bookmarks->migrate());

    ASSERT_EQ(m_platform->questions.size(), 1);
    const RecordingPlatform::Question &question = m_platform->questions.first();
    EXPECT_EQ(question.title, QStringLiteral("Missing bookmark category link"));
    EXPECT_EQ(question.primary, QStringLiteral("Ok"));
    EXPECT_TRUE(question.secondary.isEmpty());
    EXPECT_TRUE(question.close.isEmpty());
    EXPECT_EQ(question.content.toString(),
              QStringLiteral("A bookmark category link has not been configured, please assign one first in Settings "
                             "-> Reader -> Bookmarks and then try again."));
    // The missing link has to be noticed before any request goes out; the dialog is the sole
    // outcome.
    EXPECT_TRUE(m_server->http().requestLog().isEmpty());
    EXPECT_FALSE(m_profile->synchronizeBookmarks());
    EXPECT_TRUE(m_notifications.received().isEmpty());
    EXPECT_EQ(m_server->library().category(m_server->library().bookmarkLink())->archives, categoryBefore);
}

// The first three flags set the conditions and the last two members are the expected outcome. The
// name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct MigrationCase
{
    const char *name;
    bool tracksProgress;
    bool unknownBookmark; // a bookmark of an archive the server does not have
    bool refuseProgress;  // the server refuses the second bookmark's progress
    int failed;
    bool synchronized;
};

class MigrationTest : public BookmarksFixture, public testing::WithParamInterface<MigrationCase>
{
};

TEST_P(MigrationTest, EveryBookmarkGoesToTheCategoryAndOnlyACleanRunReportsCompletion)
{
    const MigrationCase &c = GetParam();
    const QString link = m_service->bookmarkLink();
    const QString a0 = archiveId(0);
    const QString a1 = archiveId(1);
    const QString a2 = archiveId(2);
    // Progress and the category are emptied first, so the values found later can only come from
    // the migration.
    for (const QString &id : {a0, a1, a2})
        m_server->library().updateArchive(id, [](Tools::FakeArchive &archive) { archive.progress = 0; });
    m_server->library().updateCategory(link, [](Tools::FakeCategory &category) { category.archives.clear(); });
    if (!c.tracksProgress) {
        m_server->updateSettings([](Tools::FakeServerSettings &settings) { settings.serverTracksProgress = false; });
        reportServer();
    }
    if (c.refuseProgress) {
        Tools::Fault refusal;
        refusal.status = 500;
        // The fault names a1 and leaves the page open, so progress updates for the other archives
        // still go through.
        m_server->http().addFault("PUT", QStringLiteral("/api/archives/") + a1 + QStringLiteral("/progress/{page}"),
                                  refusal);
    }

    // With incremental caching the index holds only what was looked at: the third bookmark is not in it.
    m_settings->setUseIncrementalCaching(true);
    makeService();
    // The rebuilt service needs its link again, and without it the migration would stop at the
    // explanation dialog.
    m_service->setBookmarkLink(link);
    ASSERT_TRUE(run(m_service->getOrAddArchive(a0)).has_value());
    ASSERT_TRUE(run(m_service->getOrAddArchive(a1)).has_value());
    makeViewModels();
    // Bookmark pages count from 0 and progress from 1, so the last page of an archive gives a
    // progress equal to its page count. Pages 1 and 0 give 2 and 1.
    const int lastPage = m_server->library().archive(a0)->pageCount - 1;
    QList<std::pair<QString, int>> marks{{a0, lastPage}, {a1, 1}, {a2, 0}};
    if (c.unknownBookmark)
        marks.insert(1, {goneId, 0});
    setBookmarks(marks);
    m_server->http().clearRequestLog();
    // A reader on another thread keeps the snapshot it holds; changed records come in a new index.
    const std::shared_ptr<const Shared::Services::ArchivesService::Index> before = m_service->archives();

    run(m_bookmarks->migrate());

    // The order matches the bookmarks, and a1 is present even when its progress was refused: the
    // category and the progress are separate steps.
    EXPECT_EQ(m_server->library().category(link)->archives, (QStringList{a0, a1, a2}));
    EXPECT_EQ(m_profile->synchronizeBookmarks(), c.synchronized);
    // The flag reaches the profiles file with the save the migration asks for.
    run(m_settings->saveProfiles().waitIdle());
    EXPECT_TRUE(fileBytes(m_settings->profilesPathLocation())
                    .contains(c.synchronized ? "\"_synchronizeBookmarks\":true" : "\"_synchronizeBookmarks\":false"));
    if (c.tracksProgress) {
        EXPECT_EQ(m_server->library().archive(a0)->progress, lastPage + 1);
        EXPECT_EQ(m_server->library().archive(a2)->progress, 1);
        // The cached records follow the bookmarks; the one not in the index stays out of it.
        EXPECT_EQ(m_service->getArchive(a0)->progress, lastPage + 1);
        // This also holds when the server refused a1's progress, so the cached value follows the
        // bookmark. The server's own value for a1 differs between cases and is not checked here.
        EXPECT_EQ(m_service->getArchive(a1)->progress, 2);
        // The old snapshot still reads 1. Changing its record in place would alter data under a
        // thread that is reading it.
        EXPECT_EQ(before->value(a0).progress, 1);
    } else {
        EXPECT_EQ(requestsTo("PUT", QStringLiteral("/api/archives/") + a0 + QStringLiteral("/progress/") +
                                        QString::number(lastPage + 1)),
                  0);
        // Without progress tracking the cached record must stay as loaded, matching the server,
        // which was sent no progress for it.
        EXPECT_EQ(m_service->getArchive(a0)->progress, 1);
    }
    EXPECT_FALSE(m_service->getArchive(a2).has_value());

    const QList<Notification> notes = ownNotifications();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.first().content.isEmpty());
    EXPECT_EQ(notes.first().duration, 5000);
    if (c.failed == 0) {
        EXPECT_EQ(notes.first().title, QStringLiteral("Bookmarks migration completed"));
        EXPECT_EQ(notes.first().severity, NotificationSeverity::Informational);
    } else {
        // An unknown archive gives "1 of 4", as it was added to the three marks; a refused
        // progress gives "1 of 3".
        EXPECT_EQ(notes.first().title, QStringLiteral("%1 of %2 bookmarks could not be migrated")
                                           .arg(c.failed)
                                           .arg(marks.size()));
        EXPECT_EQ(notes.first().severity, NotificationSeverity::Warning);
    }
}

// The flag and the failure count are independent. A bookmark that never reached the category keeps
// synchronising off, while a refused progress counts as a failure but leaves it on.
INSTANTIATE_TEST_SUITE_P(Bookmarks, MigrationTest,
                         testing::Values(MigrationCase{"AllAccepted", true, false, false, 0, true},
                                         MigrationCase{"NoProgressTracking", false, false, false, 0, true},
                                         // Its add and its progress both fail: one bookmark, counted once.
                                         MigrationCase{"UnknownArchive", true, true, false, 1, false},
                                         MigrationCase{"UnknownArchiveNoTracking", false, true, false, 1, false},
                                         // Every bookmark is in the category, so synchronising is safe.
                                         MigrationCase{"ProgressRefused", true, false, true, 1, true}),
                         [](const testing::TestParamInfo<MigrationCase> &shown) { return shown.param.name; });

} // namespace
} // namespace Tavrel::Testing
