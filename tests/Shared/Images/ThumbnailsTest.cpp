/*
 * Checks how ImagesService fetches one page's thumbnail: memory first, then the disk, then the
 * fake server, which may answer with a 202 and a job to poll. Each test sets up faults, job rules
 * or files, awaits a getter, and then counts requests in the server's log and looks into both
 * caches. The failure tests cover failed jobs, unreadable answers, cancellation, damaged files and
 * ids that must never become paths. Writes to disk may outlast the getter, so tests that read a
 * file back call waitForThumbnailWrites() first.
 */
#include "Shared/ApiExtensions.h"
#include "tests/Shared/Images/ImagesFixture.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <vector>

using namespace Tavrel::Shared::Http;
using namespace Tavrel::Shared::Messages;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;
using namespace std::chrono_literals;

namespace {

const QString ThumbnailRoute = QStringLiteral("/api/archives/{id}/thumbnail");

class ThumbnailsTest : public ImagesFixture
{
protected:
    // Counts job polls by their path. The log keeps growing until clearRequestLog(), so the number
    // covers the time since the last clearing.
    [[nodiscard]] int statusRequests() const
    {
        int count = 0;
        const QList<FakeRequest> log = requests();
        for (const FakeRequest &request : log)
            count += request.path.startsWith(QLatin1String("/api/minion/")) ? 1 : 0;
        return count;
    }

    // Looks into the memory cache directly. Asking through a getter would load the thumbnail and
    // so change what is being checked.
    [[nodiscard]] bool cached(const QString &id, int page)
    {
        return images().thumbnailCache().contains(ImagesService::thumbnailKey(id, page));
    }

    // Every thumbnail request gets a 202 whose body is no job.
    void answerWithoutAJob()
    {
        // HTML under a 202 gives the client no job number to poll, so all it can do is ask for the
        // thumbnail again.
        Fault unreadable;
        unreadable.status = 202;
        unreadable.body = QByteArrayLiteral("<html>busy</html>");
        unreadable.contentType = QByteArrayLiteral("text/html");
        server().http().addFault("GET", ThumbnailRoute, unreadable);
    }

    // A cover as a JPEG file of its own, not the server's.
    static QByteArray coverJpeg()
    {
        // Encoded once and then shared, so a test can write these bytes, cut them short or compare
        // with them and always mean the same file.
        static const QByteArray bytes = [] {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(Qt::darkMagenta);
            QByteArray encoded;
            QBuffer buffer(&encoded);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG");
            return encoded;
        }();
        return bytes;
    }

    // The schedule's shape, with pauses too short to wait for.
    static constexpr Tavrel::Shared::Extensions::RetrySchedule quickRetries{1ms, 4ms};
};

TEST_F(ThumbnailsTest, AThumbnailTheServerStillMakesIsWaitedForThenKeptInMemoryAndOnDisk)
{
    const QString id = archiveId();
    const auto bytes = run(images().getThumbnailCached(id, 1));
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(QImage::fromData(*bytes).isNull());
    // 202 with a job, the job's polls, then the thumbnail itself.
    EXPECT_EQ(thumbnailRequests(), 2);
    EXPECT_EQ(statusRequests(), 2);
    // The last request is the second one for the thumbnail, sent after the polls, so these show
    // that the repeat carries the same query values a first request needs.
    EXPECT_EQ(lastRequest().queryValue(QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(lastRequest().queryValue(QStringLiteral("no_fallback")), QStringLiteral("true"));

    EXPECT_TRUE(cached(id, 1));
    // The getter may return before the file is written; reading it without this wait would be a
    // race.
    run(images().waitForThumbnailWrites());
    const QString file = cacheFile(id, 1);
    EXPECT_EQ(images().thumbnailPath(id, 1), file);
    EXPECT_EQ(readAll(file), *bytes);

    // From memory, then, once memory is emptied, from the disk: no more requests either way.
    EXPECT_EQ(run(images().getThumbnailCached(id, 1)), bytes);
    // Empties memory and leaves the file, so the next call can be answered by the disk alone.
    images().thumbnailCache().clear();
    EXPECT_EQ(run(images().getThumbnailCached(id, 1)), bytes);
    // A hit on disk is put back into memory.
    EXPECT_TRUE(cached(id, 1));
    // The log was not cleared, so this is still the total from the first fetch.
    EXPECT_EQ(thumbnailRequests(), 2);
}

TEST_F(ThumbnailsTest, AFailedJobGivesNoneAndWritesNothing)
{
    // Read, changed and set back, so that the other rules keep their values.
    FakeJobQueue::Rules rules = server().jobs().rules();
    rules.fail = true;
    server().jobs().setRules(rules);

    const QString id = archiveId();
    EXPECT_FALSE(run(images().getThumbnailCached(id, 2)));
    // A job that reports failure ends the matter: no second request for the thumbnail follows.
    EXPECT_EQ(thumbnailRequests(), 1);
    EXPECT_FALSE(cached(id, 2));
    EXPECT_FALSE(QFileInfo::exists(cacheFile(id, 2)));
    // Not even the archive's folder is made; it has to wait until there are bytes to write.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(cacheFile(id, 2)).absolutePath()));
}

TEST_F(ThumbnailsTest, A202WithoutAReadableJobIsAskedTwentyOneTimesThenGivesNoneWithOneNotification)
{
    answerWithoutAJob();
    images().setThumbnailRetrySchedule(quickRetries);

    const QString id = archiveId();
    EXPECT_FALSE(run(images().getThumbnailRaw(id, 0)));
    // The first try does not count against the budget: 1 + 20 retries = 21. The next line pins the
    // number itself, so a changed budget does not pass unnoticed.
    EXPECT_EQ(thumbnailRequests(), ImagesService::thumbnailRetryBudget + 1);
    EXPECT_EQ(thumbnailRequests(), 21);
    QList<Notification> shown = m_notifications.received();
    // Twenty-one unreadable answers in a row make a single notification.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().title, Tavrel::Shared::ApiExtensions::decodingErrorTitle());
    EXPECT_FALSE(shown.first().content.isEmpty());
    EXPECT_EQ(shown.first().severity, NotificationSeverity::Error);

    // A later failure, after the first burst ended, is news again.
    server().http().clearRequestLog();
    m_notifications.clear();
    // The same failure through the caching getter: the budget starts afresh for each call, and
    // nothing reaches memory or disk.
    EXPECT_FALSE(run(images().getThumbnailCached(id, 0)));
    EXPECT_EQ(thumbnailRequests(), 21);
    EXPECT_EQ(m_notifications.received().size(), 1);
    EXPECT_FALSE(cached(id, 0));
    EXPECT_FALSE(QFileInfo::exists(cacheFile(id, 0)));
}

TEST(ThumbnailRetryScheduleTest, PausesGrowFromAQuarterSecondToAtMostFiveSeconds)
{
    // pause() just works out a length, so nothing is waited for here. The pauses double from 250
    // ms; 8000 ms would follow 4000 ms and is cut to 5000 ms.
    const Tavrel::Shared::Extensions::RetrySchedule schedule = ImagesService::thumbnailRetrySchedule();
    const std::chrono::milliseconds expected[] = {250ms, 500ms, 1000ms, 2000ms, 4000ms, 5000ms, 5000ms};
    for (int retry = 0; retry < int(std::size(expected)); ++retry)
        EXPECT_EQ(schedule.pause(retry), expected[retry]) << "retry " << retry;
    // Far along the schedule the cap still holds. Retries 0 to 19 add up to 7.75 s + 15 × 5 s =
    // 82.75 s, which is why other tests set a schedule of milliseconds.
    EXPECT_EQ(schedule.pause(ImagesService::thumbnailRetryBudget), 5000ms);
}

TEST_F(ThumbnailsTest, AGridOfThumbnailsWithoutReadableJobsShowsOneNotification)
{
    run(images().init());
    answerWithoutAJob();
    images().setThumbnailRetrySchedule(quickRetries);

    // Every card of a grid asks for its cover at once, the way the cards do.
    std::vector<QCoro::Task<std::optional<QByteArray>>> cards;
    // A QCoro task starts running when it is created, so filling the vector puts all the requests
    // under way before the first result is awaited.
    const QList<FakeArchive> archives = library().archives();
    for (const FakeArchive &archive : archives) {
        for (int page = 0; page < 3; ++page)
            cards.push_back(images().getThumbnailCached(archive.id, page));
    }
    // Awaited one after the other, though they run side by side. Awaiting uses a task up, hence
    // the move.
    for (QCoro::Task<std::optional<QByteArray>> &card : cards)
        EXPECT_FALSE(runTask(std::move(card), 20s));

    // Each card spends a whole budget of its own: two archives would give 2 × 3 × 21 = 126
    // requests.
    EXPECT_EQ(thumbnailRequests(), int(cards.size()) * 21);
    const QList<Notification> shown = m_notifications.received();
    // The failures overlap, so they count as one burst and the user sees one message rather than
    // one per card.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().title, Tavrel::Shared::ApiExtensions::decodingErrorTitle());
}

TEST_F(ThumbnailsTest, ThePauseBetweenTriesWithoutAJobEndsWithTheCancellation)
{
    answerWithoutAJob();
    // Pauses longer than the test runs: the second request can only come after one.
    images().setThumbnailRetrySchedule({60s, 60s});

    CancellationToken token;
    QCoro::Task<std::optional<QByteArray>> asked = images().getThumbnailRaw(archiveId(), 0, token);
    // Once the first request is in the log, the call is either reading its answer or already in
    // the long pause.
    ASSERT_TRUE(spinUntil([this] { return thumbnailRequests() == 1; }));
    // No second request at once: the old loop asked again back to back.
    EXPECT_FALSE(spinUntil([this] { return thumbnailRequests() > 1; }, 300ms));

    token.cancel();
    // Ten seconds are far less than the pause of sixty, so an end within them shows that the token
    // cut the pause short.
    EXPECT_FALSE(runTask(std::move(asked), 10s));
    EXPECT_EQ(thumbnailRequests(), 1);
    // Cancelling is the caller's wish and not an error, so nothing is shown.
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(ThumbnailsTest, AJobThatFinishesEveryTimeStillEndsWithTheBudget)
{
    // A server whose thumbnail never appears however often its job finishes.
    Fault neverReady;
    neverReady.status = 202;
    neverReady.body = QByteArrayLiteral(R"({"job":1,"operation":"serve_thumbnail","success":1})");
    server().http().addFault("GET", ThumbnailRoute, neverReady);
    // The faked answer names job 1, so the queue needs a job to be found under that number; it is
    // finished at once so that polling it ends.
    server().jobs().enqueue(QStringLiteral("thumbnail_task"));
    server().jobs().finishAll();

    EXPECT_FALSE(run(images().getThumbnailRaw(archiveId(), 0)));
    // Finished jobs draw on the same budget. Without that, a 202 followed by a finished job could
    // go round for ever.
    EXPECT_EQ(thumbnailRequests(), 21);
}

TEST_F(ThumbnailsTest, SkipFetchesWithoutReadingOrWritingAnyCache)
{
    const QString id = archiveId();
    // A stale copy on disk for the cover, and nothing for page 1.
    writeFile(cacheFile(id, 0), QByteArrayLiteral("stale cover"));

    // The two flags are force, then skip. Force passes over what is cached but stores the new
    // bytes; skip leaves both caches as they are.
    const auto cover = run(images().getThumbnailCached(id, 0, false, true));
    ASSERT_TRUE(cover);
    EXPECT_NE(*cover, QByteArray("stale cover"));
    // The stale file is still there: a skip does not refresh the disk either.
    EXPECT_EQ(readAll(cacheFile(id, 0)), QByteArray("stale cover"));

    EXPECT_TRUE(run(images().getThumbnailCached(id, 1, false, true)));
    EXPECT_FALSE(QFileInfo::exists(cacheFile(id, 1)));
    EXPECT_EQ(images().thumbnailCache().count(), 0);

    // A skip also asks again when memory has it.
    ASSERT_TRUE(run(images().getThumbnailCached(id, 1)));
    server().http().clearRequestLog();
    EXPECT_TRUE(run(images().getThumbnailCached(id, 1, false, true)));
    // The earlier fetch already had the server make page 1, so this time one request is enough.
    EXPECT_EQ(thumbnailRequests(), 1);
}

TEST_F(ThumbnailsTest, WhatTheDiskHoldsDecidesWhetherTheServerIsAsked)
{
    const QString id = archiveId();
    struct Case
    {
        const char *name;
        std::optional<QByteArray> onDisk; // none: no file
        bool force;
        bool asksTheServer;
    };
    // The plain text "from disk" is accepted although it is no image, so the test for a cut end
    // must leave alone what does not look like a JPEG.
    const std::vector<Case> cases{
        {"no file", std::nullopt, false, true},
        {"a file", QByteArrayLiteral("from disk"), false, false},
        // An empty file is no thumbnail: a leftover that must not hide the real one.
        {"an empty file", QByteArray(), false, true},
        {"a file, forced", QByteArrayLiteral("from disk"), true, true},
        {"a whole JPEG", coverJpeg(), false, false},
        // Cut short (a disk that lost the end of the file): shown, it would be a cover with grey rows.
        {"a JPEG cut short", coverJpeg().first(coverJpeg().size() / 2), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Memory, file and log are all reset. A thumbnail left in memory by the case before would
        // hide what the disk holds.
        images().thumbnailCache().clear();
        QFile::remove(cacheFile(id, 0));
        if (c.onDisk)
            writeFile(cacheFile(id, 0), *c.onDisk);
        server().http().clearRequestLog();

        const auto bytes = run(images().getThumbnailCached(id, 0, c.force));
        ASSERT_TRUE(bytes);
        EXPECT_EQ(thumbnailRequests(), c.asksTheServer ? 1 : 0);
        if (!c.asksTheServer) {
            EXPECT_EQ(*bytes, *c.onDisk);
        }
        // Also guards the next case: a write that ended late could put the file back after that
        // case removed it.
        run(images().waitForThumbnailWrites());
        // Holds for each case: a file that was used is unchanged, and one that was empty, cut or
        // passed over by force now has the server's bytes.
        EXPECT_EQ(readAll(cacheFile(id, 0)), *bytes);
        EXPECT_TRUE(cached(id, 0));
    }
}

TEST_F(ThumbnailsTest, ACacheFileCutShortIsNeitherShownNorKeptWhenTheFetchFails)
{
    const QString id = archiveId();
    // Two bytes are the end marker of a JPEG. Nearly all the picture is there, so the damage shows
    // at the end of the file and not in its size or start.
    writeFile(cacheFile(id, 0), coverJpeg().first(coverJpeg().size() - 2));
    Fault failing;
    failing.status = 500;
    server().http().addFault("GET", ThumbnailRoute, failing);

    EXPECT_FALSE(run(images().getThumbnailCached(id, 0)));
    // A 500 is not tried again; the retries are for 202 answers.
    EXPECT_EQ(thumbnailRequests(), 1);
    EXPECT_FALSE(cached(id, 0));
    // The damaged file is gone even though nothing came to replace it, so it cannot be picked up
    // by a later call.
    EXPECT_FALSE(QFileInfo::exists(cacheFile(id, 0)));

    // Once the server answers again, the cover is its own.
    server().http().clearFaults();
    const auto bytes = run(images().getThumbnailCached(id, 0));
    ASSERT_TRUE(bytes);
    run(images().waitForThumbnailWrites());
    EXPECT_EQ(readAll(cacheFile(id, 0)), *bytes);
}

TEST_F(ThumbnailsTest, IdsThatAreNoServerIdsGetNothingAndTouchNothing)
{
    // The parent of the thumbnail folder, where an id with ".." would first leave a trace.
    const QString root = QFileInfo(images().thumbnailFolder()).absolutePath();
    // Steps upwards, both kinds of slash, leading dots, white space, 200 characters, a line break
    // and letters outside ASCII: each would be risky or ambiguous as a folder name.
    const QStringList ids{QStringLiteral(".."),          QStringLiteral("../../escape"), QStringLiteral("ab/cd"),
                          QStringLiteral("ab\\cd"),     QStringLiteral("."),            QStringLiteral(".hidden"),
                          QStringLiteral("white space"), QString(200, QLatin1Char('a')), QStringLiteral("ab\ncd"),
                          QStringLiteral("\u00e9t\u00e9")};
    for (const QString &id : ids) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(images().thumbnailPath(id, 1));
        // Plain, forced and skipping calls are tried in turn, since an id has to be refused before
        // any of the three paths reaches the disk or the server.
        EXPECT_FALSE(run(images().getThumbnailCached(id, 1)));
        EXPECT_FALSE(run(images().getThumbnailCached(id, 1, true)));
        EXPECT_FALSE(run(images().getThumbnailCached(id, 1, false, true)));
    }
    EXPECT_EQ(thumbnailRequests(), 0);
    EXPECT_EQ(images().thumbnailCache().count(), 0);
    // Nothing beside the thumbnail folder, nothing inside it.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Thumbnails")});
    EXPECT_TRUE(QDir(images().thumbnailFolder()).isEmpty());
    // A null id is refused in the same way.
    EXPECT_FALSE(run(images().getThumbnailCached(QString(), 0)));
}

TEST_F(ThumbnailsTest, AThumbnailWhoseFileCannotBeWrittenIsStillGiven)
{
    const QString id = archiveId();
    // A file where the archive's folders should go: no folder can be made there.
    writeFile(images().thumbnailFolder() + QLatin1Char('/') + id.left(2), QByteArrayLiteral("in the way"));

    const auto bytes = run(images().getThumbnailCached(id, 0));
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(bytes->isEmpty());
    // Memory is filled whether or not the disk takes the file, so a full or read-only disk costs
    // speed and not pictures.
    EXPECT_TRUE(cached(id, 0));
    EXPECT_FALSE(QFileInfo(cacheFile(id, 0)).isFile());
}

TEST_F(ThumbnailsTest, CancellingWhileTheServerMakesTheThumbnailGivesNoneAndNoFile)
{
    const QString id = archiveId();
    // The job never ends by itself.
    FakeJobQueue::Rules rules = server().jobs().rules();
    // A negative count keeps the job running, so nothing but the token can end the wait.
    rules.pollsToFinish = -1;
    server().jobs().setRules(rules);

    CancellationToken token;
    QCoro::Task<std::optional<QByteArray>> asked = images().getThumbnailCached(id, 1, false, false, token);
    // Cancels once polling has begun, so it is the wait for the job that is broken off and not the
    // first request.
    ASSERT_TRUE(spinUntil([this] { return statusRequests() >= 1; }));
    token.cancel();
    EXPECT_FALSE(runTask(std::move(asked), 10s));
    EXPECT_FALSE(cached(id, 1));
    EXPECT_FALSE(QFileInfo::exists(cacheFile(id, 1)));

    // Cancelled before it starts: not even a request.
    server().http().clearRequestLog();
    // The token stays cancelled, so both getters have to look at it before they send anything.
    EXPECT_FALSE(run(images().getThumbnailCached(id, 0, false, false, token)));
    EXPECT_FALSE(run(images().getThumbnailRaw(id, 0, token)));
    EXPECT_EQ(thumbnailRequests(), 0);
}

TEST_F(ThumbnailsTest, WithoutALocalDataFolderThumbnailsStayInMemory)
{
    // The core's stub files service has no folders; nothing may land in the working directory.
    class NoFolders : public Tavrel::Ui::Services::FilesService
    {
    public:
        [[nodiscard]] QString localFolder() const override { return {}; }
    };
    const QString workingDirectory = QDir::currentPath();
    // Taken before the service exists and compared at the end: with no base folder, a relative
    // path would end up in the working directory.
    const QStringList before = QDir(workingDirectory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // A service of its own beside the fixture's, with its own empty memory cache.
    auto memoryOnly = std::make_shared<ImagesService>(std::make_shared<NoFolders>(), nullptr);
    EXPECT_TRUE(memoryOnly->thumbnailFolder().isEmpty());

    const QString id = archiveId();
    ASSERT_TRUE(run(memoryOnly->getThumbnailCached(id, 0)));
    ASSERT_TRUE(run(memoryOnly->getThumbnailCached(id, 0)));
    // The second call was answered from memory, the one cache left without a folder.
    EXPECT_EQ(thumbnailRequests(), 1);
    EXPECT_FALSE(memoryOnly->thumbnailPath(id, 0));
    // Size, deletion and start-up all have to be harmless when there is no folder to work on.
    EXPECT_EQ(run(memoryOnly->getThumbnailCacheSize()), 0);
    run(memoryOnly->deleteThumbnailCache());
    run(memoryOnly->init());
    EXPECT_EQ(QDir(workingDirectory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

} // namespace
