#include "Shared/ApiExtensions.h"
#include "Shared/Http/RestRequest.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/ServerInfo.h"
#include "tests/Shared/Api/ApiServiceFixture.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Support/Async.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Http;
using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Models::Main;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;
using namespace std::chrono_literals;

namespace {

ServerInfo infoWith(const char *version, bool tracksProgress = false, bool hasPassword = true)
{
    ServerInfo info;
    if (version)
        info.version = Version::parse(QLatin1String(version));
    info.server_tracks_progress = tracksProgress;
    info.has_password = hasPassword;
    return info;
}

TEST(ApiServiceAddressTest, AcceptsOnlyWellFormedAbsoluteServerAddresses)
{
    struct Case
    {
        const char *address;
        bool wellFormed;
    };
    const Case cases[] = {
        {"http://127.0.0.1:3000", true},
        {"http://127.0.0.1:3000/", true},
        {"https://nas.local/lrr/", true},
        {"http://[::1]:3000/", true},
        {"http://reader:secret@nas.local/", true},
        {"http://nas.local/a%20b/", true},
        {"http://bücher.example/", true},
        {"HTTP://NAS.LOCAL/", true},
        {"", false},
        {"http://nas local/", false},
        {"http://nas.local/my shelf", false},
        {" http://nas.local/", false},
        {"http://nas.local/\t", false},
        {"http://nas.local\\lrr", false},
        {"http://nas.local/%zz", false},
        {"http://nas.local/100%", false},
        {"http://nas.local/\"q\"", false},
        {"nas.local:3000", false},
        {"/api/info", false},
        {"http://", false},
        {"http:///path", false},
        {"http://nas.local:port/", false},
        {"ftp://nas.local/", false},
        {"file:///etc/passwd", false},
        {"mailto:reader@nas.local", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(ApiService::isWellFormedServerAddress(QString::fromUtf8(c.address)), c.wellFormed);
    }
}

TEST_F(ApiServiceFixture, StartsWithoutClientOrServerInformation)
{
    EXPECT_EQ(api().client(), nullptr);
    EXPECT_EQ(api().serverInfo(), nullptr);
    const ControlFlags *flags = api().controlFlags();
    ASSERT_NE(flags, nullptr);
    EXPECT_FALSE(flags->v0940());
    EXPECT_FALSE(flags->v0980());
    EXPECT_FALSE(flags->serverTracksProgress());
    EXPECT_FALSE(flags->v0940Edit());
}

TEST_F(ApiServiceFixture, MalformedAddressKeepsThePreviousClientAndItsHeaders)
{
    connectWith(profile(true));
    const auto before = api().client();
    ASSERT_NE(before, nullptr);
    QSignalSpy clientChanged(&api(), &ApiService::clientChanged);

    for (const char *address : {"http://127.0.0.1:3000/my shelf", "http://127.0.0.1\\lrr", ""}) {
        SCOPED_TRACE(address);
        ServerProfile broken(QStringLiteral("Broken"), QString::fromUtf8(address), QString(), false);
        EXPECT_FALSE(api().refreshSettings(broken, QStringLiteral("en")));
    }
    EXPECT_EQ(api().client(), before);
    EXPECT_FALSE(before->isDisposed());
    EXPECT_EQ(before->defaultHeader("Authorization"), server().authorizationHeader());
    EXPECT_EQ(clientChanged.count(), 0);

    // Still usable: a protected call goes through with the old key.
    NotificationLog log;
    EXPECT_TRUE(runTask(ApiExtensions::getResult(
        before->send(RestRequest(QStringLiteral("api/search/cache"), QByteArrayLiteral("DELETE"))))));
    EXPECT_TRUE(log.received().isEmpty());
}

TEST_F(ApiServiceFixture, HeadersFollowTheProfilesKey)
{
    struct Case
    {
        const char *what;
        bool withKey;
    };
    for (const Case c : {Case{"with a key", true}, Case{"without a key", false}, Case{"with a key again", true}}) {
        SCOPED_TRACE(c.what);
        connectWith(profile(c.withKey));
        server().http().clearRequestLog();
        const HttpResponse reply = waitFor(api().client()->send(RestRequest(QStringLiteral("api/info"))));
        ASSERT_EQ(reply.status, 200);

        const QList<FakeRequest> sent = server().http().requestLog();
        ASSERT_EQ(sent.size(), 1);
        const FakeRequest &request = sent.first();
        EXPECT_EQ(request.header("User-Agent"), QByteArrayLiteral("Tavrel"));
        if (c.withKey) {
            EXPECT_EQ(request.header("Authorization"), server().authorizationHeader());
            EXPECT_EQ(request.header("Accept-Language"), QByteArrayLiteral("en"));
        } else {
            EXPECT_FALSE(request.hasHeader("Authorization"));
            EXPECT_FALSE(request.hasHeader("Accept-Language"));
        }
    }
}

TEST_F(ApiServiceFixture, KeyIsSentAsBase64OfItsUtf8)
{
    server().setApiKey(QStringLiteral("clé secrète ✓"));
    connectWith(profile(true));
    EXPECT_EQ(api().client()->defaultHeader("Authorization"),
              QByteArrayLiteral("Bearer ") + QStringLiteral("clé secrète ✓").toUtf8().toBase64());

    NotificationLog log;
    EXPECT_TRUE(runTask(ApiExtensions::getResult(
        api().client()->send(RestRequest(QStringLiteral("api/search/cache"), QByteArrayLiteral("DELETE"))))));
    EXPECT_TRUE(log.received().isEmpty());

    // The same call from a profile without the key is refused by the server.
    connectWith(profile(false));
    EXPECT_FALSE(runTask(ApiExtensions::getResult(
        api().client()->send(RestRequest(QStringLiteral("api/search/cache"), QByteArrayLiteral("DELETE"))))));
    ASSERT_EQ(log.received().size(), 1);
    EXPECT_EQ(log.received().first().title, QStringLiteral("Unauthorized"));
}

TEST_F(ApiServiceFixture, RefreshDisposesThePreviousClientAndItsRunningRequests)
{
    connectWith(profile(true));
    const auto old = api().client();
    Fault hang;
    hang.hang = true;
    server().http().addFault({}, QStringLiteral("/api/archives"), hang);
    QFuture<HttpResponse> running = old->send(RestRequest(QStringLiteral("api/archives")));
    ASSERT_TRUE(spinUntil([&] { return server().http().stats().inFlightRequests == 1; }));

    QSignalSpy clientChanged(&api(), &ApiService::clientChanged);
    connectWith(profile(false));
    EXPECT_EQ(clientChanged.count(), 1);
    EXPECT_NE(api().client(), old);
    EXPECT_TRUE(old->isDisposed());
    const HttpResponse ended = waitFor(running, 10s);
    EXPECT_TRUE(ended.isTransportError());

    // The new client knows nothing of the earlier key.
    EXPECT_FALSE(api().client()->defaultHeader("Authorization").has_value());
    EXPECT_FALSE(api().client()->defaultHeader("Accept-Language").has_value());
}

TEST_F(ApiServiceFixture, ClientUsesUpToTwentyConnections)
{
    connectWith(profile(false));
    Fault slow;
    slow.delay = 1000ms; // long enough that every connection is open at once even on a busy machine
    server().http().addFault({}, QStringLiteral("/api/info"), slow);
    server().http().resetStats();

    QList<QFuture<HttpResponse>> replies;
    for (int i = 0; i < 26; ++i)
        replies.append(api().client()->send(RestRequest(QStringLiteral("api/info"))));
    for (QFuture<HttpResponse> &reply : replies)
        EXPECT_EQ(waitFor(reply).status, 200);
    EXPECT_EQ(server().http().stats().peakOpenConnections, 20);
}

TEST(ApiServiceOptionsTest, EveryClientHasTheConnectionSettingsOfTheServer)
{
    const HttpClientOptions options = ApiService::clientOptions();
    EXPECT_EQ(options.maxConnectionsPerHost, 20);
    EXPECT_EQ(options.idleConnectionTimeout, 30s);
    EXPECT_EQ(options.requestTimeout, 100s);
}

TEST(ControlFlagsTest, CheckDerivesTheFlagsFromTheReportedVersion)
{
    struct Case
    {
        const char *version; // nullptr: the server sent none
        bool v0940;
        bool v0980;
    };
    const Case cases[] = {
        {"0.9.79", true, false}, {"0.9.80", true, true},     {nullptr, false, false}, {"0.9.40", true, false},
        {"0.9.39", false, false}, {"0.9.40.1", true, false}, {"0.9", false, false},   {"1.0", true, true},
        {"0.9.81.0", true, true},
    };
    ControlFlags flags;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version ? c.version : "none");
        flags.check(infoWith(c.version));
        EXPECT_EQ(flags.v0940(), c.v0940);
        EXPECT_EQ(flags.v0980(), c.v0980);
    }
}

TEST(ControlFlagsTest, NotifiesOnlyTheFlagsThatChanged)
{
    ControlFlags flags;
    QSignalSpy v0940(&flags, &ControlFlags::v0940Changed);
    QSignalSpy v0980(&flags, &ControlFlags::v0980Changed);
    QSignalSpy progress(&flags, &ControlFlags::serverTracksProgressChanged);

    flags.check(infoWith("0.9.79", true));
    EXPECT_EQ(v0940.count(), 1);
    EXPECT_EQ(v0980.count(), 0);
    EXPECT_EQ(progress.count(), 1);
    EXPECT_TRUE(flags.serverTracksProgress());

    flags.check(infoWith("0.9.80", true));
    EXPECT_EQ(v0940.count(), 1);
    EXPECT_EQ(v0980.count(), 1);
    EXPECT_EQ(progress.count(), 1);

    flags.check(infoWith(nullptr, false));
    EXPECT_EQ(v0940.count(), 2);
    EXPECT_EQ(v0980.count(), 2);
    EXPECT_EQ(progress.count(), 2);
    EXPECT_FALSE(flags.serverTracksProgress());
}

TEST_F(ApiServiceFixture, EditFlagNeedsTheVersionAndAKeyOfTheCurrentProfile)
{
    ControlFlags *flags = api().controlFlags();
    QSignalSpy edit(flags, &ControlFlags::v0940EditChanged);

    const auto keyless = profile(false);
    const auto keyed = profile(true);
    settings().setProfile(keyless);
    api().setServerInfo(infoWith("0.9.81", true, true));
    flags->check(*api().serverInfo());
    EXPECT_TRUE(flags->v0940());
    EXPECT_FALSE(flags->v0940Edit()); // a password and no key
    EXPECT_EQ(edit.count(), 0);

    settings().setProfile(keyed);
    EXPECT_TRUE(flags->v0940Edit());
    EXPECT_EQ(edit.count(), 1);

    settings().setProfile(keyless);
    EXPECT_FALSE(flags->v0940Edit());
    EXPECT_EQ(edit.count(), 2);

    // A server without a password lets a profile without a key edit too.
    api().setServerInfo(infoWith("0.9.81", true, false));
    EXPECT_TRUE(flags->v0940Edit());
    EXPECT_EQ(edit.count(), 3);

    // The key removed from the current profile, announced as a whole-profile change, is seen at once.
    api().setServerInfo(infoWith("0.9.81", true, true));
    keyless->setServerApiKey(server().apiKey());
    keyless->notifyChanged();
    EXPECT_TRUE(flags->v0940Edit());

    // Too old a server: no editing whatever the key.
    flags->check(infoWith("0.9.39"));
    EXPECT_FALSE(flags->v0940Edit());
}

TEST_F(ApiServiceFixture, FlagsAndServerInformationSurviveAFailedRefresh)
{
    connectWith(profile(true));
    api().setServerInfo(infoWith("0.9.80", true));
    api().controlFlags()->check(*api().serverInfo());

    ServerProfile broken(QStringLiteral("Broken"), QStringLiteral("http://bad address/"), QString(), false);
    EXPECT_FALSE(api().refreshSettings(broken, QStringLiteral("en")));
    EXPECT_TRUE(api().controlFlags()->v0980());
    ASSERT_NE(api().serverInfo(), nullptr);
    EXPECT_EQ(api().serverInfo()->version, Version(0, 9, 80));
}

} // namespace
