/*
 * Checks the wait for jobs that run on the server: how thumbnail and page list replies hand over a
 * job, and how waitForMinionJob polls its status until the job ends, the caller cancels or is
 * destroyed, or the time limit passes. The tests steer the fake server through job rules and
 * faults, then judge the wait by its result, the number of status requests and the notifications.
 * Those that interrupt a call start its coroutine first, spin until the server has logged the
 * request, and only then cancel or destroy the caller.
 */
#include "Shared/ApiExtensions.h"
#include "Shared/Extensions/MinionExtensions.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "tests/Shared/Providers/ProvidersFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Extensions;
using namespace Tavrel::Shared::Http;
using namespace Tavrel::Shared::Models::Main;
using namespace Tavrel::Shared::Providers;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;
using namespace std::chrono_literals;

namespace {

class ServerJobsTest : public ProvidersFixture
{
protected:
    [[nodiscard]] int statusRequests() const
    {
        // Matched by prefix, since the path ends in the job's number.
        int count = 0;
        for (const FakeRequest &request : requests())
            count += request.path.startsWith(QLatin1String("/api/minion/")) ? 1 : 0;
        return count;
    }

    [[nodiscard]] static MinionJob jobNumber(int number)
    {
        // The number is what the status path is built from, so the other fields keep their
        // defaults.
        MinionJob job;
        job.job = number;
        return job;
    }

    // A job that the server keeps running until the test says otherwise.
    int endlessJob()
    {
        // Changes a copy of the current rules, which leaves the failure rule as it was. The
        // negative values switch off both ways to finish, by polls and by elapsed time.
        FakeJobQueue::Rules rules = server().jobs().rules();
        rules.pollsToFinish = -1;
        rules.finishAfter = -1ms;
        server().jobs().setRules(rules);
        return server().jobs().enqueue(QStringLiteral("page_thumbnails"));
    }

    // A pause long enough that only cutting it short lets a test end.
    static constexpr MinionExtensions::WaitLimits endlessPause{std::chrono::hours(1), std::chrono::hours(2)};

    // Lets the first status reply come in, so that the wait sits in its pause.
    void untilFirstStatusAnswered()
    {
        // ASSERT_TRUE returns on failure, which is why this helper has to be void.
        ASSERT_TRUE(spinUntil([this] { return statusRequests() == 1; }));
        // A logged request does not mean that its reply has been read. The condition never holds,
        // so this simply keeps events running for 200 ms, and its result does not matter.
        spinUntil([] { return false; }, 200ms);
    }
};

TEST_F(ServerJobsTest, ThumbnailMadeByAJobIsWaitedFor)
{
    const QString id = firstArchive().id;
    // With no thumbnail ready, the first call gets a job in place of image data.
    library().updateArchive(id, [](FakeArchive &a) { a.thumbnailReady = false; });

    const auto pending = run(ArchivesProvider::getThumbnail(id, 0));
    ASSERT_TRUE(pending);
    ASSERT_TRUE(pending->job);
    EXPECT_FALSE(pending->data);
    EXPECT_GT(pending->job->job, 0);

    // The job goes through another state first: two polls, one pause between them.
    EXPECT_TRUE(run(MinionExtensions::waitForMinionJob(*pending->job)));
    EXPECT_EQ(statusRequests(), 2);
    EXPECT_EQ(lastRequest().target, QByteArray("/api/minion/") + QByteArray::number(pending->job->job));

    const auto ready = run(ArchivesProvider::getThumbnail(id, 0));
    ASSERT_TRUE(ready);
    EXPECT_FALSE(ready->job);
    ASSERT_TRUE(ready->data);
    // The call asks for page 0, yet the expected bytes are those of the archive's thumbnailPage.
    EXPECT_EQ(*ready->data, server().files().thumbnailBytes(*library().archive(id), firstArchive().thumbnailPage));
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

// The provider says nothing itself: the image service tells such failures once for a whole burst of them.
TEST_F(ServerJobsTest, AcceptedThumbnailWithoutAJobCarriesWhyButShowsNothing)
{
    // The status is one that normally comes with a job, but the HTML body cannot be decoded into
    // one. The caller therefore gets a result with neither job nor data, only the error.
    Fault accepted;
    accepted.status = 202;
    accepted.body = QByteArrayLiteral("<html>busy</html>");
    accepted.contentType = QByteArrayLiteral("text/html");
    server().http().addFault("GET", QStringLiteral("/api/archives/{id}/thumbnail"), accepted);

    const auto pending = run(ArchivesProvider::getThumbnail(firstArchive().id, 0));
    ASSERT_TRUE(pending);
    EXPECT_FALSE(pending->job);
    EXPECT_FALSE(pending->data);
    ASSERT_TRUE(pending->error);
    EXPECT_EQ(pending->error->operation, ApiExtensions::decodingErrorTitle());
    EXPECT_FALSE(pending->error->error.isEmpty());
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(ServerJobsTest, PageListThatComesWithAJobIsWaitedFor)
{
    // Older servers extract the archive in a job and say so next to the page list.
    const int job = server().jobs().enqueue(QStringLiteral("extract_archive"));
    Fault withJob;
    // Adds to the real reply instead of replacing it, so the page list can still be checked
    // against the archive. The job number is captured by value because the lambda runs later, when
    // the server answers.
    withJob.transform = [job](FakeResponse response) {
        QJsonObject reply = QJsonDocument::fromJson(response.body).object();
        reply.insert(QStringLiteral("job"), job);
        response.body = QJsonDocument(reply).toJson(QJsonDocument::Compact);
        return response;
    };
    server().http().addFault("GET", QStringLiteral("/api/archives/{id}/files"), withJob);

    const FakeArchive archive = firstArchive();
    const auto images = run(ArchivesProvider::extractArchive(archive.id));
    ASSERT_TRUE(images);
    EXPECT_EQ(images->job, job);
    EXPECT_EQ(images->pages.size(), archive.pageCount);
    // The page list reply goes straight into the wait, just as a thumbnail's job does.
    EXPECT_TRUE(run(MinionExtensions::waitForMinionJob(*images)));
    EXPECT_EQ(statusRequests(), 2);
}

TEST_F(ServerJobsTest, EndsOnFailureWithoutAnotherRequest)
{
    struct Case
    {
        // Also picks the expected result in the loop below, so a renamed case must be renamed
        // there too.
        const char *name;
        std::function<int(FakeLanraragiServer &)> arrange; // gives the job to wait for
        int requests;
        // Empty means that no notification may appear.
        std::optional<QString> shown; // the notification's title
    };
    const Case cases[] = {
        {"failed job",
         [](FakeLanraragiServer &s) {
             FakeJobQueue::Rules rules = s.jobs().rules();
             rules.fail = true;
             // The first status already reports the failure, hence a single request.
             rules.pollsToFinish = 1;
             s.jobs().setRules(rules);
             return s.jobs().enqueue(QStringLiteral("thumbnail_task"));
         },
         1, std::nullopt},
        {"unknown job", [](FakeLanraragiServer &) { return 999; }, 1, QStringLiteral("minion_status")},
        {"status without a state",
         [](FakeLanraragiServer &s) {
             Fault stateless;
             stateless.body = QByteArrayLiteral("{\"task\":\"thumbnail_task\",\"notes\":{}}");
             stateless.contentType = QByteArrayLiteral("application/json");
             s.http().addFault("GET", QStringLiteral("/api/minion/{id}"), stateless);
             return s.jobs().enqueue(QStringLiteral("thumbnail_task"));
         },
         1, std::nullopt},
        {"state in another case",
         [](FakeLanraragiServer &s) {
             // States are compared exactly: "Finished" is not the end, so the wait goes on until the real one.
             Fault shouting;
             // The fault answers one poll only. The second reaches the real queue, where one poll
             // is enough to finish the job, so the wait takes 2 requests.
             shouting.times = 1;
             shouting.body = QByteArrayLiteral("{\"state\":\"Finished\"}");
             shouting.contentType = QByteArrayLiteral("application/json");
             s.http().addFault("GET", QStringLiteral("/api/minion/{id}"), shouting);
             FakeJobQueue::Rules rules = s.jobs().rules();
             rules.pollsToFinish = 1;
             s.jobs().setRules(rules);
             return s.jobs().enqueue(QStringLiteral("thumbnail_task"));
         },
         2, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Faults and job rules would otherwise carry over: the stateless reply could answer the
        // next case's polls, and a failing rule would fail its job. The reset has to come before
        // arrange, which sets up its own.
        server().http().clearFaults();
        server().http().clearRequestLog();
        m_notifications.clear();
        server().jobs().setRules({2, -1ms, false});

        const int job = c.arrange(server());
        const bool finished = run(MinionExtensions::waitForMinionJob(jobNumber(job)));
        EXPECT_EQ(finished, std::string(c.name) == "state in another case");
        EXPECT_EQ(statusRequests(), c.requests);
        const auto shown = m_notifications.received();
        if (c.shown) {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown.first().title, *c.shown);
        } else {
            EXPECT_TRUE(shown.isEmpty());
        }
    }
}

TEST_F(ServerJobsTest, CancelledBeforehandSendsNothing)
{
    CancellationToken cancellation;
    cancellation.cancel();
    // The job exists and would keep running, so zero requests shows that the token is checked
    // before the first poll.
    EXPECT_FALSE(run(MinionExtensions::waitForMinionJob(jobNumber(endlessJob()), cancellation)));
    EXPECT_EQ(statusRequests(), 0);
}

TEST_F(ServerJobsTest, CancellationCutsThePause)
{
    CancellationToken cancellation;
    // A QCoro task starts running when it is called, so the wait is already under way while the
    // test spins.
    QCoro::Task<bool> wait =
        MinionExtensions::waitForMinionJob(jobNumber(endlessJob()), cancellation, nullptr, endlessPause);
    untilFirstStatusAnswered();

    cancellation.cancel();
    // The pause lasts an hour, so an end within 10 s can only come from the cancellation.
    EXPECT_FALSE(runTask(std::move(wait), 10s));
    EXPECT_EQ(statusRequests(), 1);
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(ServerJobsTest, CancellationCutsTheStatusRequestSilently)
{
    Fault hang;
    // The server takes the request but never replies, which keeps the wait inside the request
    // rather than in a pause. For the same reason untilFirstStatusAnswered is not used here.
    hang.hang = true;
    server().http().addFault("GET", QStringLiteral("/api/minion/{id}"), hang);

    CancellationToken cancellation;
    QCoro::Task<bool> wait = MinionExtensions::waitForMinionJob(jobNumber(endlessJob()), cancellation);
    ASSERT_TRUE(spinUntil([this] { return statusRequests() == 1; }));

    cancellation.cancel();
    EXPECT_FALSE(runTask(std::move(wait), 10s));
    // The cut request is no network failure to tell the user about.
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(ServerJobsTest, StopsWhenTheCallerGoes)
{
    // Held by pointer so that the test can destroy the caller in the middle of the wait. The token
    // passed along is never cancelled, which leaves the caller's end as the only cause.
    auto caller = std::make_unique<QObject>();
    QCoro::Task<bool> wait =
        MinionExtensions::waitForMinionJob(jobNumber(endlessJob()), CancellationToken(), caller.get(), endlessPause);
    untilFirstStatusAnswered();

    caller.reset();
    EXPECT_FALSE(runTask(std::move(wait), 10s));
    EXPECT_EQ(statusRequests(), 1);
}

TEST_F(ServerJobsTest, GivesUpOnAJobThatNeverEnds)
{
    // 300 ms leaves room for about 15 polls 20 ms apart. The check below asks for just 2, since a
    // slow machine may manage far fewer.
    const MinionExtensions::WaitLimits shortLimits{20ms, 300ms};
    EXPECT_FALSE(run(MinionExtensions::waitForMinionJob(jobNumber(endlessJob()), CancellationToken(), nullptr,
                                                        shortLimits)));
    EXPECT_GE(statusRequests(), 2);
    EXPECT_TRUE(m_notifications.received().isEmpty());

    // The default limit is ten minutes of polls every 100 ms.
    const MinionExtensions::WaitLimits defaults;
    EXPECT_EQ(defaults.pollInterval, 100ms);
    EXPECT_EQ(defaults.giveUpAfter, std::chrono::minutes(10));
}

TEST_F(ServerJobsTest, CancelledThumbnailOrPageYieldsNothingAndSaysNothing)
{
    const FakeArchive archive = firstArchive();
    const FakePage page = server().files().pages(archive).first();
    // The page path travels inside a query, so it is percent-encoded, with only the slashes kept
    // as they are.
    const QString pagePath = QStringLiteral("/api/archives/") + archive.id + QStringLiteral("/page?path=")
        + QString::fromLatin1(QUrl::toPercentEncoding(page.path, "/"));
    Fault hang;
    hang.hang = true;
    // Leaves thumbnail and page requests alike without an answer, in both passes of the loop, so
    // that only cancelling can end a call.
    server().http().addFault({}, QStringLiteral("*"), hang);

    for (const bool thumbnail : {true, false}) {
        SCOPED_TRACE(thumbnail ? "thumbnail" : "page");
        server().http().clearRequestLog();
        // Each pass needs a new token: a cancelled one stays cancelled, and the second call would
        // end before sending the request awaited below.
        CancellationToken cancellation;
        // The two calls return different types, so this coroutine reduces both to whether there
        // was a value. It takes everything as parameters by value, because those are copied into
        // the coroutine's frame, while captures would vanish with the temporary lambda at the end
        // of this statement.
        QCoro::Task<bool> call = [](bool isThumbnail, QString id, QString path,
                                    CancellationToken token) -> QCoro::Task<bool> {
            if (isThumbnail)
                co_return (co_await ArchivesProvider::getThumbnail(id, 0, token)).has_value();
            co_return (co_await ArchivesProvider::getImage(path, token)).has_value();
        }(thumbnail, archive.id, pagePath, cancellation);
        ASSERT_TRUE(spinUntil([this] { return requests().size() == 1; }));
        cancellation.cancel();
        EXPECT_FALSE(runTask(std::move(call), 10s));
    }
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

} // namespace
