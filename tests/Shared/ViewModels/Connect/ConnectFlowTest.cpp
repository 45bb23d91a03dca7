/*
 * Drives the loading page through its startup, retry, reload and change-profile paths against a
 * fake server in the same process, and checks where the user ends up. A test sets the server's
 * answers and the current profile first, because a pass reads both when it runs. It then runs the
 * pass to its end and reads the result from three places: the pages the platform was asked for,
 * the pauses noted by the fixture, and the model's own properties. The pause notes matter because
 * a text shown during a pause may be cleared by the time the pass returns. Two tables cover the
 * failures and the passes the user overtakes.
 */
#include "tests/Shared/ViewModels/Connect/ConnectFixture.h"

#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Services/ControlFlags.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Pages;
using namespace std::chrono_literals;

TEST_F(ConnectFixture, AGoodProfileLoadsTheLibraryAndShowsTheHostPage)
{
    useProfile();
    QSignalSpy active(m_model.get(), &Shared::ViewModels::LoadingPageViewModel::activeChanged);
    QSignalSpy status(m_model.get(), &Shared::ViewModels::LoadingPageViewModel::statusChanged);
    QSignalSpy retry(m_model.get(), &Shared::ViewModels::LoadingPageViewModel::retryChanged);

    startup();

    EXPECT_EQ(pages(), QList<Pages>{Pages::HostTab});
    // A pause is noted when the page waits through its delay function, so an empty list means that
    // a good connection holds the user up with no message.
    EXPECT_TRUE(m_pauses.isEmpty());
    EXPECT_FALSE(m_model->active());
    EXPECT_EQ(active.count(), 2); // on for the attempt, off at its end
    // The texts are empty before the pass and the setters are silent on an equal value, so
    // clearing them again would not count here.
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(retry.count(), 0);
    // A completed connection clears this flag; a pass that stops for want of a profile leaves it
    // set.
    EXPECT_FALSE(m_settings->firstStartup());
    // The next line dereferences the server info, so the test must stop here if there is none.
    ASSERT_TRUE(m_api->serverInfo());
    EXPECT_EQ(m_api->serverInfo()->version, Shared::Models::Version(0, 9, 81));
    EXPECT_TRUE(m_api->controlFlags()->v0940());
    const auto archives = Shared::Services::Service::resolve<Shared::Services::ArchivesService>()->archives();
    ASSERT_TRUE(archives);
    // Four is the number of archives that SetUp gives the fake library.
    EXPECT_EQ(archives->size(), 4);
    EXPECT_EQ(infoRequests(), 1) << "the library's reload takes the connection's answer";
}

// Declared ahead because the two types need each other: a row's arrange function takes the
// fixture, and the fixture's base is parameterized with the row.
class ConnectFailure;

// How one failed attempt ends: its texts, the pause, where it goes and whether the retry button shows.
struct FailureCase
{
    const char *name;
    // Kept as a function because the table is built before SetUp has made a server or settings;
    // the test body calls it once both exist.
    std::function<void(ConnectFailure &)> arrange; // makes the failure and picks the profile
    QString status;
    QString statusSub;
    std::chrono::milliseconds pause;
    bool toFirstRun; // otherwise the page stays, with the retry button
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const FailureCase &row, std::ostream *out)
{
    *out << row.name;
}

class ConnectFailure : public ConnectFixture, public ::testing::WithParamInterface<FailureCase>
{
public:
    // The fixture's helpers for the table's arrangements.
    using ConnectFixture::closedPort;
    using ConnectFixture::useProfile;

    void serverVersion(const QString &version)
    {
        m_server->updateSettings([&version](Tools::FakeServerSettings &settings) { settings.version = version; });
    }
    // With this set even the connection's first request needs the right key, so a profile with a
    // missing or wrong key fails at once.
    void keyNeededEverywhere()
    {
        m_server->updateSettings([](Tools::FakeServerSettings &settings) { settings.noFunMode = true; });
    }
};

TEST_P(ConnectFailure, ShowsItsMessageThenPausesAndEndsWhereItShould)
{
    GetParam().arrange(*this);

    startup();

    // Stops the test if no pause was noted, since the next line takes the first entry.
    ASSERT_EQ(m_pauses.size(), 1);
    // This is a snapshot from the start of the pause. For a failure that leads to the first-run
    // page it is the one place where the message can still be seen, as the pass clears the texts
    // afterwards.
    const Pause pause = m_pauses.first();
    EXPECT_EQ(pause.length, GetParam().pause);
    EXPECT_EQ(pause.status, GetParam().status);
    EXPECT_EQ(pause.statusSub, GetParam().statusSub);
    EXPECT_FALSE(pause.active) << "the busy indicator stops when the message shows";
    EXPECT_FALSE(pause.retry) << "the retry button shows only when the attempt has ended";
    EXPECT_FALSE(m_model->active());
    if (GetParam().toFirstRun) {
        EXPECT_EQ(pages(), QList<Pages>{Pages::FirstRun});
        EXPECT_EQ(m_model->status(), QString());
        EXPECT_EQ(m_model->statusSub(), QString());
        EXPECT_FALSE(m_model->retry());
    } else {
        // When the server can't be reached the user stays here: the message remains after the
        // pause and the retry button joins it.
        EXPECT_TRUE(pages().isEmpty());
        EXPECT_EQ(m_model->status(), GetParam().status);
        EXPECT_EQ(m_model->statusSub(), GetParam().statusSub);
        EXPECT_TRUE(m_model->retry());
    }
    // A failed attempt records nothing of the server.
    EXPECT_FALSE(m_api->serverInfo());
}

// The last argument turns the row's name into the test's name, so names must be unique and hold
// just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    ConnectFlow, ConnectFailure,
    ::testing::Values(
        FailureCase{"InvalidAddress",
                    [](ConnectFailure &fixture) { fixture.useProfile(QStringLiteral("not an address")); },
                    QStringLiteral("An invalid address was detected"), QStringLiteral("This should never happen"),
                    5000ms, true},
        FailureCase{"RefusedKey",
                    [](ConnectFailure &fixture) {
                        fixture.keyNeededEverywhere();
                        // The empty address selects the fake server, and false stores the profile
                        // without its key; the wrong key is then set on the profile that is
                        // already current.
                        fixture.useProfile({}, false)->setServerApiKey(QStringLiteral("not the key"));
                    },
                    QStringLiteral("Invalid or missing API key"), QString(), 5000ms, true},
        FailureCase{"ServerTooOld",
                    [](ConnectFailure &fixture) {
                        // Versions compare by number, part by part: 9 is less than 10, so 0.9.9 is
                        // too old, although as text it would sort after 0.9.10.
                        fixture.serverVersion(QStringLiteral("0.9.9"));
                        fixture.useProfile();
                    },
                    QStringLiteral("Version 0.9.9 not supported. Please update your LANraragi instance to 0.9.10"),
                    QString(), 5000ms, true},
        FailureCase{"ServerTooNew",
                    [](ConnectFailure &fixture) {
                        // One step above the highest supported version, 0.9.81, so this row and
                        // the range-end tests meet at the boundary.
                        fixture.serverVersion(QStringLiteral("0.9.82"));
                        fixture.useProfile();
                    },
                    QStringLiteral("Version 0.9.82 not supported. Please update the app to a newer version"),
                    QStringLiteral("LANraragi supported range 0.9.10 - 0.9.81"), 5000ms, true},
        FailureCase{"UnreachableLocalHost",
                    [](ConnectFailure &fixture) {
                        // The host name picks the message here: "localhost" brings the hint about
                        // localhost access, which the next row must not show.
                        fixture.useProfile(QStringLiteral("http://localhost:%1/").arg(fixture.closedPort()));
                    },
                    QStringLiteral("Unable to connect... Make sure the app has localhost access"),
                    QStringLiteral("Check Profile->Edit for more information"), 2500ms, false},
        FailureCase{"UnreachableElsewhere",
                    [](ConnectFailure &fixture) {
                        // The IPv6 loopback address names neither "localhost" nor 127.0.0.x.
                        fixture.useProfile(QStringLiteral("http://[::1]:%1/").arg(fixture.closedPort()));
                    },
                    QStringLiteral("Unable to connect... Please select another profile"), QString(), 2500ms, false}),
    [](const ::testing::TestParamInfo<FailureCase> &row) { return std::string(row.param.name); });

// A suite of its own because a parameterized fixture has one parameter type, and this one takes
// plain version strings instead of failure rows.
class VersionAtRangeEnd : public ConnectFixture, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(VersionAtRangeEnd, IsAccepted)
{
    m_server->updateSettings([](Tools::FakeServerSettings &s) { s.version = QString::fromLatin1(GetParam()); });
    useProfile();

    startup();

    EXPECT_EQ(pages(), QList<Pages>{Pages::HostTab});
    EXPECT_TRUE(m_pauses.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ConnectFlow, VersionAtRangeEnd, ::testing::Values("0.9.10", "0.9.81"));

TEST_F(ConnectFixture, WithoutAProfileTheFirstRunPageFollowsWithoutAServerCall)
{
    startup();

    ASSERT_EQ(m_pauses.size(), 1);
    // Half a second, against the five seconds of the failures that lead to the same page.
    EXPECT_EQ(m_pauses.first().length, 500ms);
    EXPECT_EQ(pages(), QList<Pages>{Pages::FirstRun});
    EXPECT_EQ(infoRequests(), 0);
    EXPECT_TRUE(m_settings->firstStartup());
}

TEST_F(ConnectFixture, AutomaticLoginOffWaitsForTheFirstRunPageOnlyOnTheFirstPass)
{
    // The profile is a good one, so the automatic login setting alone keeps this pass from
    // connecting.
    useProfile();
    m_settings->setAutoLogin(false);

    startup();

    EXPECT_EQ(pages(), QList<Pages>{Pages::FirstRun});
    EXPECT_EQ(infoRequests(), 0);
    EXPECT_TRUE(m_settings->firstStartup());

    // "Continue" on the first-run page clears the flag and shows the loading page again.
    m_settings->setFirstStartup(false);
    // Automatic login is still off here. The pass connects because the setting counts just while
    // the first-startup flag is set.
    startup();

    // The platform's list runs on over both passes, so the first-run page of the first pass still
    // leads it.
    EXPECT_EQ(pages(), (QList<Pages>{Pages::FirstRun, Pages::HostTab}));
    EXPECT_GE(infoRequests(), 1);
}

TEST_F(ConnectFixture, RetryAfterAnUnreachableServerConnectsAlone)
{
    const quint16 port = closedPort();
    useProfile(QStringLiteral("http://localhost:%1/").arg(port));
    startup();
    ASSERT_TRUE(m_model->retry());

    // The user mends the address; the retry is one attempt, nothing more.
    m_settings->profile()->setServerAddress(m_server->baseUrl().toString());
    // The spies start after the failed pass, so they count what the retry changes: the button goes
    // from shown to hidden, and both texts go from filled to empty, one signal each. The localhost
    // failure is used because it fills both texts; the other unreachable message leaves the second
    // one empty, and its count would then be 0.
    QSignalSpy retry(m_model.get(), &Shared::ViewModels::LoadingPageViewModel::retryChanged);
    QSignalSpy status(m_model.get(), &Shared::ViewModels::LoadingPageViewModel::statusChanged);
    QSignalSpy statusSub(m_model.get(), &Shared::ViewModels::LoadingPageViewModel::statusSubChanged);
    connect();

    EXPECT_EQ(pages(), QList<Pages>{Pages::HostTab});
    EXPECT_FALSE(m_model->retry());
    EXPECT_EQ(m_model->status(), QString());
    EXPECT_EQ(m_model->statusSub(), QString());
    EXPECT_EQ(retry.count(), 1);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(statusSub.count(), 1);
}

TEST_F(ConnectFixture, ChangeProfileClearsThePageAndShowsTheFirstRunPage)
{
    useProfile(QStringLiteral("http://localhost:%1/").arg(closedPort()));
    startup();
    ASSERT_TRUE(m_model->retry());

    // No event loop runs between this call and the checks, so the command has to finish its work
    // before it returns.
    m_model->changeCommand();

    EXPECT_EQ(pages(), QList<Pages>{Pages::FirstRun});
    EXPECT_FALSE(m_model->retry());
    EXPECT_FALSE(m_model->active());
    EXPECT_EQ(m_model->status(), QString());
    EXPECT_EQ(m_model->statusSub(), QString());
}

// "Change profile" pressed while an attempt pauses: the attempt ends there, so it neither brings the retry button
// back nor sends the user to the first-run page a second time.
struct OvertakenCase
{
    const char *name;
    // The two values cover both endings of a failed attempt: an unreachable server would bring the
    // retry button, a refused key would open the first-run page.
    bool unreachable; // otherwise the key is refused
};

void PrintTo(const OvertakenCase &row, std::ostream *out)
{
    *out << row.name;
}

class OvertakenPass : public ConnectFixture, public ::testing::WithParamInterface<OvertakenCase>
{
};

TEST_P(OvertakenPass, LeavesThePageToTheUsersChoice)
{
    if (GetParam().unreachable) {
        useProfile(QStringLiteral("http://localhost:%1/").arg(closedPort()));
    } else {
        m_server->updateSettings([](Tools::FakeServerSettings &s) { s.noFunMode = true; });
        useProfile({}, false);
    }
    // The fixture calls this from inside the pass, after noting the pause and before the pass
    // resumes. On resuming, the pass must notice that it was overtaken and leave the page alone.
    m_duringPause = [this] { m_model->change(); };

    startup();

    // Exactly one entry, the one from change(). With a refused key, a pass that carried on would
    // add a second.
    EXPECT_EQ(pages(), QList<Pages>{Pages::FirstRun});
    EXPECT_FALSE(m_model->retry());
    EXPECT_FALSE(m_model->active());
    EXPECT_EQ(m_model->status(), QString());
}

INSTANTIATE_TEST_SUITE_P(ConnectFlow, OvertakenPass,
                         ::testing::Values(OvertakenCase{"Unreachable", true}, OvertakenCase{"RefusedKey", false}),
                         [](const ::testing::TestParamInfo<OvertakenCase> &row) {
                             return std::string(row.param.name);
                         });

TEST_F(ConnectFixture, TheConnectCommandIgnoresAPressWhileItsAttemptRunsAndTakesTheNextOne)
{
    useProfile(QStringLiteral("http://localhost:%1/").arg(closedPort()));
    // Starts as true so that the check below also fails if the pause, and with it the press inside
    // it, never happens.
    bool canConnectDuringAttempt = true;
    m_duringPause = [this, &canConnectDuringAttempt] {
        canConnectDuringAttempt = m_model->canConnect();
        m_model->connectCommand();
    };
    // Two changes are expected for the first press: off when the attempt starts and on again when
    // it ends. An ignored press adds none.
    QSignalSpy canConnect(m_model.get(), &Shared::ViewModels::LoadingPageViewModel::canConnectChanged);
    ASSERT_TRUE(m_model->canConnect());

    m_model->connectCommand();
    // The command hands back no task to wait for, so the test runs the event loop until the
    // command is free again. This works because the command turns canConnect off before it
    // returns; otherwise the wait would end at once.
    ASSERT_TRUE(spinUntil([this] { return m_model->canConnect(); }, 20s));
    EXPECT_FALSE(canConnectDuringAttempt);
    EXPECT_EQ(canConnect.count(), 2);
    EXPECT_TRUE(m_model->retry());
    // One pause for two presses: the press during the attempt was dropped, not queued for later.
    EXPECT_EQ(m_pauses.size(), 1);

    // The attempt has ended: the next press connects again.
    m_model->connectCommand();
    ASSERT_TRUE(spinUntil([this] { return m_model->canConnect(); }, 20s));
    EXPECT_EQ(m_pauses.size(), 2);
    EXPECT_TRUE(m_model->retry());
}

// An unexpected error still reaches the page's handler, but the busy indicator does not spin on behind it.
TEST_F(ConnectFixture, AStepThatRaisesEndsThePassWithTheBusyIndicatorOff)
{
    m_server->updateSettings([](Tools::FakeServerSettings &s) { s.noFunMode = true; });
    useProfile({}, false);
    // A refused key makes the page look up this text, and the platform raises at that lookup, in
    // the middle of the pass.
    m_platform->failingKey = QStringLiteral("Pages/LoadingPage/InvalidKey");

    EXPECT_THROW(startup(), std::runtime_error);

    EXPECT_FALSE(m_model->active());
    EXPECT_TRUE(pages().isEmpty());
}

TEST_F(ConnectFixture, ReloadRefusesAWaitThatIsNoNumberOfSeconds)
{
    // A text of its own lets the test tell an untouched page from one that was cleared.
    m_model->setStatus(QStringLiteral("kept"));
    // NaN needs its own case because comparisons with it are false, so a plain test for values
    // below zero would let it through.
    for (double seconds : {std::nan(""), std::numeric_limits<double>::infinity(), -1.0}) {
        SCOPED_TRACE(seconds);
        EXPECT_THROW(runTask(m_model->reload(seconds)), std::invalid_argument);
    }
    EXPECT_EQ(m_model->status(), QStringLiteral("kept"));
    EXPECT_TRUE(m_pauses.isEmpty());
    EXPECT_TRUE(pages().isEmpty());

    runTask(m_model->reload(1.5));
    // The requested wait is the sole pause, 1.5 seconds becoming 1500 ms with the fraction kept.
    // The half-second pause of a startup without a profile does not follow it.
    ASSERT_EQ(m_pauses.size(), 1);
    EXPECT_EQ(m_pauses.first().length, 1500ms);
    EXPECT_EQ(m_model->status(), QString());
    EXPECT_EQ(pages(), QList<Pages>{Pages::FirstRun});
}

TEST_F(ConnectFixture, EveryPropertyNotifiesOnlyWhenItsValueChanges)
{
    struct Row
    {
        const char *property;
        // Must differ from the property's initial value, or the first changing write would send no
        // signal and the counts would be off by one.
        QVariant changed;
    };
    const Row rows[] = {
        {"status", QStringLiteral("a")}, {"statusSub", QStringLiteral("b")}, {"active", true},
        {"updating", true},              {"progress", 0.5},                  {"retry", true},
    };
    const QMetaObject *meta = m_model->metaObject();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.property);
        // An unknown name gives index -1 and with it an invalid property, which the next line
        // catches.
        const QMetaProperty property = meta->property(meta->indexOfProperty(row.property));
        ASSERT_TRUE(property.isValid());
        ASSERT_TRUE(property.hasNotifySignal());
        EXPECT_EQ(QByteArray(property.notifySignal().name()), QByteArray(row.property) + "Changed");
        QSignalSpy spy(m_model.get(), property.notifySignal());
        const QVariant initial = property.read(m_model.get());

        property.write(m_model.get(), initial);
        EXPECT_EQ(spy.count(), 0);
        property.write(m_model.get(), row.changed);
        EXPECT_EQ(spy.count(), 1);
        property.write(m_model.get(), row.changed);
        EXPECT_EQ(spy.count(), 1);
        // Counts run 0, 1, 1, 2 over the four writes. This last one also puts the model back, so
        // that a row leaves nothing behind for the next.
        property.write(m_model.get(), initial);
        EXPECT_EQ(spy.count(), 2);
    }
}

} // namespace
} // namespace Tavrel::Testing
