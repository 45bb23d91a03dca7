/*
 * Runs the settings page's view model against a fake HTTP server and checks what the page shows,
 * which notifications the user gets and which requests went out. A test scripts a bad answer by
 * putting a fault on a route, runs one of the view model's coroutines to its end, then reads
 * properties, recorded notifications and the request log. Server state, log, faults and
 * notifications are shared for the length of a test, so a step that counts something first clears
 * it or takes the count beforehand. Overlap is tested by calling two coroutines before running
 * either to its end.
 */
#include "Shared/Services/IBrannockService.h"
#include "tests/Shared/ViewModels/Settings/SettingsPageFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace Tavrel::Testing {
namespace {

using Shared::Messages::Notification;
using Shared::Messages::NotificationSeverity;
using Shared::Models::SettingType;
using Shared::ViewModels::SettingsPageViewModel;
using Tools::Fault;

// The content type is JSON whatever the body holds. Callers that pass an HTML page therefore get a
// reply that claims to be JSON and does not parse, which is one of the failures the page has to
// survive.
Fault jsonReply(int status, const QByteArray &body, int times = -1)
{
    Fault fault;
    fault.status = status;
    fault.body = body;
    fault.contentType = QByteArrayLiteral("application/json");
    fault.times = times;
    return fault;
}

// Builds a status record whose operation itself succeeded, so the two arguments alone decide what
// the page shows. workerReply(false, 4242) gives
// {"operation":"shinobu_status","success":1,"is_alive":0,"pid":4242}; the life flag goes out as a
// number, not as a JSON boolean.
QByteArray workerReply(bool alive, int pid)
{
    return QStringLiteral(R"({"operation":"shinobu_status","success":1,"is_alive":%1,"pid":%2})")
        .arg(alive ? 1 : 0)
        .arg(pid)
        .toUtf8();
}

// What the local-server companion holds for an integrated profile.
class StoredBrannock : public Shared::Services::IBrannockService
{
public:
    // A setting that was not stored comes back as an invalid QVariant, which is how a test plays a
    // companion that lacks a folder or a port.
    QCoro::Task<QVariant> loadSetting(SettingType setting) override { co_return values.value(setting); }
    // Writes are dropped, so what the page reads back is what the test itself put into the values.
    QCoro::Task<> saveSetting(SettingType, QVariant) override { co_return; }
    // Open to the test, which keeps its own pointer to the object and swaps the contents between
    // two refreshes of the same page.
    QHash<SettingType, QVariant> values;
};

class SettingsServer : public SettingsPageFixture
{
protected:
    // Turns the log into lines such as "GET /api/shinobu", in the order logged. Comparing the
    // whole list checks number, order and target of the requests at once, and an unexpected extra
    // request fails the test too. It covers what was logged since the last clearRequestLog().
    [[nodiscard]] QStringList paths() const
    {
        QStringList out;
        for (const Tools::FakeRequest &request : m_server->http().requestLog())
            out.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
        return out;
    }
};

// The rows run one after the other on the same page, so each must also replace what the row before
// left: the PID of the "dead" row has to be gone after "pid 0".
TEST_F(SettingsServer, TheWorkerLineFollowsWhatTheServerSays)
{
    const struct
    {
        const char *what;
        // Without a fault the fake server answers for itself, and its own worker is alive with PID
        // 4242.
        std::optional<Fault> fault;
        const char *text;
        const char *pid;
    } cases[] = {
        {"alive", std::nullopt, "Status: Running", "PID: 4242"},
        {"dead", jsonReply(200, workerReply(false, 4242)), "Status: Stopped", "PID: 4242"},
        // The server does not know its worker, whatever it says of its life.
        {"pid 0", jsonReply(200, workerReply(true, 0)), "Status: Unknown", ""},
        {"no answer", jsonReply(500, "<html>Internal Server Error</html>"), "Status: Unknown", ""},
    };
    // Before any answer the page shows the unknown state.
    EXPECT_EQ(model().shinobuStatusText(), QStringLiteral("Status: Unknown"));
    for (const auto &c : cases) {
        // A fault left from the row before could otherwise answer in place of this row's own.
        m_server->http().clearFaults();
        if (c.fault)
            m_server->http().addFault("GET", QStringLiteral("/api/shinobu"), *c.fault);
        run(model().updateShinobuStatus());
        EXPECT_EQ(model().shinobuStatusText(), QString::fromLatin1(c.text)) << c.what;
        EXPECT_EQ(model().shinobuPid(), QString::fromLatin1(c.pid)) << c.what;
    }
    // The status is asked for quietly: the page's unknown state is all the user sees of a failure.
    EXPECT_TRUE(m_notifications.received().isEmpty());

    // Without a key the server is not even asked.
    m_server->http().clearFaults();
    // Puts a PID back on the page, since the last row left it empty. Without this the refresh
    // below would have nothing to clear, and the change signal could not be counted.
    run(model().updateShinobuStatus());
    ASSERT_EQ(model().shinobuPid(), QStringLiteral("PID: 4242"));
    connectWithKey(false);
    // Cleared after the reconnection, so that the count at the end covers the refresh alone.
    m_server->http().clearRequestLog();
    QSignalSpy pid(&model(), &SettingsPageViewModel::shinobuPidChanged);
    run(model().updateShinobuStatus());
    EXPECT_EQ(model().shinobuStatusText(), QStringLiteral("Status: Unknown"));
    EXPECT_TRUE(model().shinobuPid().isEmpty());
    // One change, from "PID: 4242" to empty. The spy was made after the reconnection and sees
    // nothing earlier.
    EXPECT_EQ(pid.count(), 1);
    EXPECT_EQ(requests("GET", QStringLiteral("/api/shinobu")), 0);
}

// Each command runs three times: once against the healthy server, then once for each kind of
// refusal. The success run checks request and notification, the refusals check how the server's
// own words reach the user.
TEST_F(SettingsServer, MaintenanceSendsOneRequestEachAndTellsItsSuccessOrItsReason)
{
    const struct
    {
        const char *what;
        // A function and not a task, because a QCoro task starts running as soon as it is made.
        // Stored tasks would send all their requests while the table is being built, and could not
        // be run again for the refusals.
        std::function<QCoro::Task<>()> call;
        // Method and path serve twice: as the expected log entry, and as the route on which the
        // refusal is placed.
        QByteArray method;
        QString path;
        const char *done;
    } cases[] = {
        {"restart", [&] { return model().restartWorker(); }, "POST", QStringLiteral("/api/shinobu/restart"),
         SettingsPageViewModel::workerRestartedTitle},
        {"stop", [&] { return model().stopWorker(); }, "POST", QStringLiteral("/api/shinobu/stop"),
         SettingsPageViewModel::workerStoppedTitle},
        {"rescan", [&] { return model().rescanContent(); }, "POST", QStringLiteral("/api/shinobu/rescan"),
         SettingsPageViewModel::rescanStartedTitle},
        {"clear new", [&] { return model().clearAllNew(); }, "DELETE", QStringLiteral("/api/database/isnew"),
         SettingsPageViewModel::newClearedTitle},
        {"reset search", [&] { return model().resetSearch(); }, "DELETE", QStringLiteral("/api/search/cache"),
         SettingsPageViewModel::searchCacheResetTitle},
    };
    // How a server says no: an error status with its record, or a 200 whose record says it failed.
    const struct
    {
        const char *what;
        // Both replies carry the same record, so the notification expected below does not depend
        // on the status code.
        Fault fault;
    } refusals[] = {
        {"500", jsonReply(500, R"({"operation":"maintenance","success":0,"error":"Busy."})")},
        {"200 failed", jsonReply(200, R"({"operation":"maintenance","success":0,"error":"Busy."})")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_server->http().clearRequestLog();
        // Takes away the refusal that the previous command's last round left in place.
        m_server->http().clearFaults();
        m_notifications.clear();
        run(c.call());
        // The full log is compared, so a command that also asked for the worker's status
        // afterwards would fail here.
        EXPECT_EQ(paths(), QStringList{QString::fromLatin1(c.method) + QLatin1Char(' ') + c.path});
        // Has to stop the test when it fails, because first() on an empty list is not allowed.
        ASSERT_EQ(m_notifications.received().size(), 1);
        const Notification done = m_notifications.received().first();
        EXPECT_EQ(done.title, QString::fromUtf8(c.done));
        EXPECT_EQ(done.severity, NotificationSeverity::Success);
        EXPECT_EQ(done.duration, SettingsPageViewModel::successDuration);

        for (const auto &refusal : refusals) {
            SCOPED_TRACE(refusal.what);
            m_server->http().clearFaults();
            // Drops the success notification, or that of the refusal before, so that exactly one
            // is expected again.
            m_notifications.clear();
            m_server->http().addFault(c.method, c.path, refusal.fault);
            run(c.call());
            ASSERT_EQ(m_notifications.received().size(), 1);
            const Notification failed = m_notifications.received().first();
            // The title is the record's "operation" and the text its "error"; neither is a wording
            // of the page's own.
            EXPECT_EQ(failed.title, QStringLiteral("maintenance"));
            EXPECT_EQ(failed.content, QStringLiteral("Busy."));
            EXPECT_EQ(failed.severity, NotificationSeverity::Error);
        }
    }
    // After fifteen calls, ten of them refused, no name may be left: a command that stayed listed
    // after a failure would block its next press.
    EXPECT_TRUE(model().runningCommands().isEmpty());
}

// Three tasks are started before any is run to its end, so the guard is tested while the first
// request is still open.
TEST_F(SettingsServer, AMaintenanceCommandIsNotSentAgainWhileItRuns)
{
    // The reply is held back: on a loaded machine a prompt one could be in before the first task returned, and
    // the second request would then rightly go out.
    Fault slow;
    slow.delay = std::chrono::milliseconds(1000);
    // The delay sits on the restart route only, so the stop command gets the server's ordinary
    // answer.
    m_server->http().addFault("POST", QStringLiteral("/api/shinobu/restart"), slow);
    QSignalSpy running(&model(), &SettingsPageViewModel::runningCommandsChanged);
    QCoro::Task<> first = model().restartWorker();
    // The task has already run up to its first wait when the call returns, so the name is listed
    // without the event loop having turned.
    EXPECT_EQ(model().runningCommands(), QStringList{QStringLiteral("restartWorker")});
    // Finds its own name in the list and has to end without a request. The count of restart
    // requests below shows it.
    QCoro::Task<> second = model().restartWorker();
    // Another command is not held up by it.
    QCoro::Task<> stop = model().stopWorker();
    run(std::move(first));
    run(std::move(second));
    run(std::move(stop));
    EXPECT_EQ(requests("POST", QStringLiteral("/api/shinobu/restart")), 1);
    EXPECT_EQ(requests("POST", QStringLiteral("/api/shinobu/stop")), 1);
    EXPECT_TRUE(model().runningCommands().isEmpty());
    // Restart listed, stop listed, then each taken off again: four changes. The refused second
    // restart must add none.
    EXPECT_EQ(running.count(), 4);
}

// The commands change the server's worker, while the text on the page changes only through
// updateShinobuStatus(). The test therefore reads the old text once between the command and the
// refresh.
TEST_F(SettingsServer, StoppingAndRestartingShowAtTheNextRefresh)
{
    run(model().updateShinobuStatus());
    run(model().stopWorker());
    // Nothing changes until the page looks again.
    EXPECT_EQ(model().shinobuStatusText(), QStringLiteral("Status: Running"));
    run(model().updateShinobuStatus());
    EXPECT_EQ(model().shinobuStatusText(), QStringLiteral("Status: Stopped"));

    run(model().restartWorker());
    run(model().updateShinobuStatus());
    EXPECT_EQ(model().shinobuStatusText(), QStringLiteral("Status: Running"));
    // The fake server gives the restarted worker another PID than the 4242 it began with, so an
    // old value kept by the page would show.
    EXPECT_EQ(model().shinobuPid(), QStringLiteral("PID: 4259"));
}

TEST_F(SettingsServer, ClearingTheNewMarksReachesEveryArchive)
{
    // Marks them all first, so the check does not hang on which archives the fake library marks as
    // new by itself.
    m_server->library().updateAllArchives([](Tools::FakeArchive &archive) { archive.isNew = true; });
    run(model().clearAllNew());
    // Read from the fake library directly, not through the page, so it is the server's state that
    // is checked.
    for (const Tools::FakeArchive &archive : m_server->library().archives())
        EXPECT_FALSE(archive.isNew) << archive.id.toStdString();
}

// Two situations are covered: a second press while the first request is still unanswered, and a
// press after the answer, when the job is being watched. In both the count of requests has to stay
// at 1.
TEST_F(SettingsServer, ASecondRegenerationIsNotSentWhileTheFirstIsWatched)
{
    // With these rules the job does not end by itself, neither by polls nor by time; finishAll()
    // ends it when the test wants.
    m_server->jobs().setRules({.pollsToFinish = -1, .finishAfter = std::chrono::milliseconds(-1), .fail = false});
    // Both pressed before the first answer came: no job to watch yet, still one request.
    QCoro::Task<> first = model().regenThumbnails(true);
    QCoro::Task<> second = model().regenThumbnails(false);
    run(std::move(first));
    run(std::move(second));
    EXPECT_TRUE(model().watchingThumbnailJob());
    // By now both earlier tasks are done, so it is the watched job alone that holds this press
    // back.
    run(model().regenThumbnails(false));
    EXPECT_EQ(requests("POST", QStringLiteral("/api/regen_thumbs")), 1);
    const QList<Tools::FakeJob> jobs = m_server->jobs().jobs();
    ASSERT_EQ(jobs.size(), 1);
    // The 1 comes from the first press, regenThumbnails(true). Had the second one won, its false
    // would show here.
    EXPECT_EQ(jobs[0].args, QJsonArray{1});

    // A job that never ends keeps the watch.
    run(model().checkThumbnailJob());
    EXPECT_TRUE(model().watchingThumbnailJob());

    // Once the job is over, a new regeneration goes out.
    m_server->jobs().finishAll();
    run(model().checkThumbnailJob());
    EXPECT_FALSE(model().watchingThumbnailJob());
    run(model().regenThumbnails(false));
    // The log was not cleared in this test, so this is the first request plus the new one.
    EXPECT_EQ(requests("POST", QStringLiteral("/api/regen_thumbs")), 2);
}

// Each row starts a job, watches it to its end, looks once more, and then starts another job to
// show that the page is free again. The rows share a page and a server, so a row must leave no
// watched job behind.
TEST_F(SettingsServer, AWatchedJobThatEndsIsForgottenAndItsOutcomeTold)
{
    const struct
    {
        const char *what;
        bool fail;
        std::optional<Fault> statusFault;
        // Empty means that the page itself says nothing; a notification from the API layer may
        // still arrive.
        std::optional<Notification> told;
    } cases[] = {
        {"finished", false, std::nullopt,
         Notification{QStringLiteral("Thumbnail generation completed"), QString(), 5000,
                      NotificationSeverity::Informational}},
        {"failed", true, std::nullopt,
         Notification{QStringLiteral("Thumbnail generation failed"), QStringLiteral("Job failed on the fake server."),
                      0, NotificationSeverity::Error}},
        // The server forgot the job: nothing left to watch, and the API layer has told why.
        {"gone", false, jsonReply(400, R"({"operation":"minion_status","success":0,"error":"No job with this ID."})"),
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_server->http().clearFaults();
        // Ends at the second look, so the first shows it still running.
        m_server->jobs().setRules({.pollsToFinish = 2, .finishAfter = std::chrono::milliseconds(-1), .fail = c.fail});
        run(model().regenThumbnails(false));
        ASSERT_TRUE(model().watchingThumbnailJob());
        // Starting the job may have told something of its own; from here on only what the checks
        // tell counts.
        m_notifications.clear();
        // The "gone" row skips the look at a running job, because with its fault in place the very
        // first look already ends the watch.
        if (c.statusFault) {
            // The id stands as a placeholder in the route, so the row need not know which number
            // its job was given.
            m_server->http().addFault("GET", QStringLiteral("/api/minion/{id}"), *c.statusFault);
        } else {
            run(model().checkThumbnailJob());
            EXPECT_TRUE(model().watchingThumbnailJob());
            EXPECT_TRUE(m_notifications.received().isEmpty());
        }
        run(model().checkThumbnailJob());
        EXPECT_FALSE(model().watchingThumbnailJob());

        // Keeps the page's own notifications and leaves out the one by which the API layer reports
        // the refused request.
        QList<Notification> ours;
        for (const Notification &notification : m_notifications.received()) {
            if (notification.title.startsWith(QLatin1String("Thumbnail generation")))
                ours.append(notification);
        }
        // Stops the test on a wrong count, since ours[0] is read next.
        ASSERT_EQ(ours.size(), c.told ? 1 : 0);
        if (c.told) {
            EXPECT_EQ(ours[0].title, c.told->title);
            EXPECT_EQ(ours[0].content, c.told->content);
            EXPECT_EQ(ours[0].duration, c.told->duration);
            EXPECT_EQ(ours[0].severity, c.told->severity);
        }
        // Nothing more comes of a job that was let go: not even a request.
        const qsizetype told = m_notifications.received().size();
        // Both counts are taken before the extra look. An unchanged request count shows that the
        // job was really dropped, not asked about again in silence.
        const int looks = requests("GET", QStringLiteral("/api/minion/"));
        run(model().checkThumbnailJob());
        EXPECT_EQ(m_notifications.received().size(), told);
        EXPECT_EQ(requests("GET", QStringLiteral("/api/minion/")), looks);

        // Whatever the end, the next press starts a new job.
        m_server->http().clearFaults();
        // The log runs on through all rows, so the new request is measured against the count so
        // far.
        const int sent = requests("POST", QStringLiteral("/api/regen_thumbs"));
        run(model().regenThumbnails(true));
        EXPECT_EQ(requests("POST", QStringLiteral("/api/regen_thumbs")), sent + 1);
        EXPECT_TRUE(model().watchingThumbnailJob());
        // This job too would need two looks to end. Finishing it here lets the single check below
        // release it; still watched, it would keep the next row's regeneration from being sent.
        m_server->jobs().finishAll();
        run(model().checkThumbnailJob());
        ASSERT_FALSE(model().watchingThumbnailJob());
    }
}

TEST_F(SettingsServer, ChecksThatOverlapTellOfAFinishedJobOnce)
{
    // Zero polls: the job is over at the first look.
    m_server->jobs().setRules({.pollsToFinish = 0, .finishAfter = std::chrono::milliseconds(-1), .fail = false});
    run(model().regenThumbnails(false));
    // Both checks begin while the job is still watched and before any answer is in. Whichever
    // finishes later must find the outcome already told, or the user would read it twice.
    QCoro::Task<> first = model().checkThumbnailJob();
    QCoro::Task<> second = model().checkThumbnailJob();
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(m_notifications.received().size(), 1);
    EXPECT_FALSE(model().watchingThumbnailJob());
}

// Walks one page through a good report, the same report again, a failure and a refused key. The
// signal count runs on through the first three steps.
TEST_F(SettingsServer, TheServerReportIsShownAndGoneWhenTheServerIs)
{
    QSignalSpy changed(&model(), &SettingsPageViewModel::serverInfoChanged);
    // A null value is the state without any report, both before the first answer and after a
    // failed one.
    EXPECT_TRUE(model().serverInfoValue().isNull());
    run(model().updateServerInfo());
    ASSERT_EQ(changed.count(), 1);
    // The expected values come from the fake server's own settings, so changing its defaults does
    // not break the test.
    const Tools::FakeServerSettings settings = m_server->settings();
    const QVariantMap info = model().serverInfoValue().toMap();
    EXPECT_EQ(info.value(QStringLiteral("name")).toString(), settings.name);
    EXPECT_EQ(info.value(QStringLiteral("motd")).toString(), settings.motd);
    EXPECT_EQ(info.value(QStringLiteral("version")).toString(), settings.version);
    EXPECT_EQ(info.value(QStringLiteral("version_name")).toString(), settings.versionName);
    EXPECT_EQ(info.value(QStringLiteral("version_desc")).toString(), settings.versionDesc);
    EXPECT_EQ(info.value(QStringLiteral("has_password")).toBool(), settings.hasPassword);
    // A missing key reads as false as well, so an ordinary report need not carry this mark.
    EXPECT_FALSE(info.value(QStringLiteral("_unauthorized")).toBool());

    // The same report again is no change for the views.
    run(model().updateServerInfo());
    EXPECT_EQ(changed.count(), 1);

    m_server->http().addFault("GET", QStringLiteral("/api/info"), jsonReply(500, "<html>down</html>"));
    run(model().updateServerInfo());
    // The earlier report is dropped and not kept as stale data; that is the second change counted
    // below.
    EXPECT_FALSE(model().serverInfo().has_value());
    EXPECT_TRUE(model().serverInfoValue().isNull());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(m_notifications.received().isEmpty());

    // A refused key gives the stand-in that says so.
    m_server->http().clearFaults();
    // Set before the page connects without a key, so that the next report is refused.
    m_server->updateSettings([](Tools::FakeServerSettings &s) { s.noFunMode = true; });
    connectWithKey(false);
    run(model().updateServerInfo());
    // Unlike after the 500, the value is a map here and not null, which lets a view tell a refused
    // key from a server that is down.
    EXPECT_TRUE(model().serverInfoValue().toMap().value(QStringLiteral("_unauthorized")).toBool());
}

TEST_F(SettingsServer, AnIntegratedProfileTakesTheLocalServerOptionsFromTheCompanion)
{
    auto brannock = std::make_shared<StoredBrannock>();
    // A page of its own, as this test needs the companion handed in. The nullptr is the place of
    // the updates service, which it does without.
    SettingsPageViewModel page(m_settings, m_images, m_service, m_platform, nullptr, m_api, m_tabs, brannock);
    brannock->values = {{SettingType::ContentFolder, QStringLiteral("/srv/content")},
                        {SettingType::ThumbnailFolder, QStringLiteral("/srv/thumbs")},
                        {SettingType::NetworkPort, QStringLiteral("3000")}};

    // Not integrated: the report only.
    run(page.updateServerInfo());
    // The companion already holds a folder at this point, so the empty text shows that it was not
    // used.
    EXPECT_TRUE(page.contentFolder().isEmpty());

    // The same page goes on; the changed profile is taken up at its next refresh.
    m_profile->setIntegration(true);
    run(page.updateServerInfo());
    EXPECT_EQ(page.contentFolder(), QStringLiteral("/srv/content"));
    EXPECT_EQ(page.thumbnailFolder(), QStringLiteral("/srv/thumbs"));
    // Stored as the text "3000" and shown as a number.
    EXPECT_EQ(page.networkPort(), 3000);

    // A port that is no number, or none at all, reads as 0; a missing folder keeps the one shown.
    for (const QVariant &port : {QVariant(QStringLiteral("three thousand")), QVariant()}) {
        // Replaces the whole table, so the two folders are missing as well, which the last check
        // of the loop relies on.
        brannock->values = {{SettingType::NetworkPort, port}};
        // Sets a port other than 0 before each round. After the first round it would already be 0,
        // and the second would prove nothing.
        page.setNetworkPort(3000);
        run(page.updateServerInfo());
        EXPECT_EQ(page.networkPort(), 0) << port.toString().toStdString();
        EXPECT_EQ(page.contentFolder(), QStringLiteral("/srv/content"));
    }
}

TEST_F(SettingsServer, TheRefreshAsksForWorkerReportAndJobInThatOrderOnceAtATime)
{
    // An unending job keeps the third request part of each refresh in this test.
    m_server->jobs().setRules({.pollsToFinish = -1, .finishAfter = std::chrono::milliseconds(-1), .fail = false});
    run(model().regenThumbnails(false));
    const int job = m_server->jobs().jobs().first().id;
    // Forgets the request that started the job, so the log begins with the refresh.
    m_server->http().clearRequestLog();

    QCoro::Task<> first = model().refresh();
    // Called while the first is under way, it must add nothing: three lines are expected below,
    // not six.
    QCoro::Task<> second = model().refresh();
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(paths(), (QStringList{QStringLiteral("GET /api/shinobu"), QStringLiteral("GET /api/info"),
                                    QStringLiteral("GET /api/minion/%1").arg(job)}));

    // Done, the next one runs.
    run(model().refresh());
    // Three requests from the first refresh and three from this one, as the log was not cleared in
    // between.
    EXPECT_EQ(paths().size(), 6);
}

// The download is tried alone first, then the whole way through the save question: cancelled,
// picked, not writable, and refused by the server.
TEST_F(SettingsServer, TheBackupIsSavedWholeWhereTheUserPicksOrNotAtAll)
{
    // Kept as the reference with which the saved file is compared byte for byte further down.
    const std::optional<Shared::Models::DownloadPayload> backup = run(model().downloadDatabase());
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(backup->fileName(), QStringLiteral("database_backup.json"));
    EXPECT_TRUE(QJsonDocument::fromJson(backup->data).isObject());

    QStringList offered;
    QString answer;
    // The callback holds references to both locals: the test changes the answer between the runs
    // without setting the callback again, and reads what was offered. Name and type are joined, so
    // one comparison covers both.
    model().setSaveLocation([&](QString name, QString type) -> QCoro::Task<QString> {
        offered.append(name + type);
        co_return answer;
    });
    const QString path = QDir::home().filePath(QStringLiteral("backup.json"));

    // Cancelled: nothing is written, nothing said.
    m_notifications.clear();
    run(model().backUpDatabase());
    // Asked once even though nothing came of it, so the empty result below is due to the answer.
    EXPECT_EQ(offered, QStringList{QStringLiteral("database_backup.json")});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(m_notifications.received().isEmpty());

    // Picked: the server's bytes, and a word of where they went.
    answer = path;
    run(model().backUpDatabase());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), backup->data);
    ASSERT_EQ(m_notifications.received().size(), 1);
    EXPECT_EQ(m_notifications.received()[0].title, QString::fromLatin1(SettingsPageViewModel::backupSavedTitle));
    EXPECT_EQ(m_notifications.received()[0].content, path);
    EXPECT_EQ(m_notifications.received()[0].severity, NotificationSeverity::Success);

    // A place that cannot be written: said why, and nothing left there.
    m_notifications.clear();
    // The folder in this path does not exist. The two checks below make sure that neither the file
    // nor the folder was created on the way to the failure.
    answer = QDir::home().filePath(QStringLiteral("no such folder/backup.json"));
    run(model().backUpDatabase());
    EXPECT_FALSE(QFileInfo::exists(answer));
    EXPECT_FALSE(QFileInfo::exists(QDir::home().filePath(QStringLiteral("no such folder"))));
    ASSERT_EQ(m_notifications.received().size(), 1);
    EXPECT_EQ(m_notifications.received()[0].title, QString::fromLatin1(SettingsPageViewModel::backupNotSavedTitle));
    // Only the presence of a reason is checked, not its wording.
    EXPECT_FALSE(m_notifications.received()[0].content.isEmpty());
    EXPECT_EQ(m_notifications.received()[0].severity, NotificationSeverity::Error);

    // A refused request: no question, and the user is told.
    m_notifications.clear();
    // The three earlier runs each left an entry, so the list must be emptied before it can show
    // that no question was asked.
    offered.clear();
    m_server->http().addFault("GET", QStringLiteral("/api/database/backup"),
                              jsonReply(401, R"({"operation":"","success":0,"error":"This API is protected."})"));
    run(model().backUpDatabase());
    // Holds because the download comes before the question: with no data there is no place to ask
    // for.
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(m_notifications.received().size(), 1);
    EXPECT_TRUE(model().runningCommands().isEmpty());
}

} // namespace
} // namespace Tavrel::Testing
