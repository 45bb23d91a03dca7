/*
 * Runs the server and worker requests against the fixture's fake server and checks both
 * directions: the request line that went out and the values parsed from the answer. A test sets up
 * the server through server() where it needs a special state, drives a provider coroutine to its
 * end with run(), then inspects the result. lastRequest() holds just the newest request, so it has
 * to be read before the next run() replaces it.
 */
#include "Shared/Providers/ServerProvider.h"
#include "Shared/Providers/ShinobuProvider.h"
#include "tests/Shared/Providers/ProvidersFixture.h"

#include <gtest/gtest.h>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Models::Main;
using namespace Tavrel::Shared::Providers;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;

namespace {

class ServerProvidersTest : public ProvidersFixture
{
};

TEST_F(ServerProvidersTest, ServerInformation)
{
    // The name is stored HTML-escaped to show that entities are decoded on the way in: "Shelf
    // &amp; Co" on the server has to arrive as "Shelf & Co".
    server().updateSettings([](FakeServerSettings &s) {
        s.name = QStringLiteral("Shelf &amp; Co");
        s.archivesPerPage = 25;
    });
    const auto info = run(ServerProvider::getServerInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(lastRequest().target, "/api/info");
    EXPECT_EQ(info->name, QStringLiteral("Shelf & Co"));
    EXPECT_EQ(info->archives_per_page, 25);
    ASSERT_TRUE(info->version);
    EXPECT_EQ(info->version->toString(), QStringLiteral("0.9.81"));
    EXPECT_FALSE(info->_unauthorized);
}

TEST_F(ServerProvidersTest, RefusedKeyGivesTheUnauthorizedStandIn)
{
    server().updateSettings([](FakeServerSettings &s) { s.noFunMode = true; });
    connectWith(false);
    // A refusal still yields a filled optional. Callers have to look at _unauthorized to tell it
    // from a real answer, since no notification is raised either.
    const auto info = run(ServerProvider::getServerInfo());
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->_unauthorized);
    EXPECT_TRUE(info->name.isEmpty());
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(ServerProvidersTest, PluginListByTypeInLowerCase)
{
    struct Case
    {
        PluginType type;
        const char *segment;
    };
    const Case cases[] = {{PluginType::Login, "login"},       {PluginType::Metadata, "metadata"},
                          {PluginType::Script, "script"},     {PluginType::Download, "download"},
                          {PluginType::All, "all"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.segment);
        const auto plugins = run(ServerProvider::getPlugins(c.type));
        ASSERT_TRUE(plugins);
        EXPECT_EQ(lastRequest().target, QByteArray("/api/plugins/") + c.segment);
        for (const Plugin &plugin : *plugins) {
            // A request for All may mix types, so the match is checked just for requests that name
            // one type.
            if (c.type != PluginType::All) {
                EXPECT_EQ(plugin.type, c.type) << plugin.name.toStdString();
            }
        }
    }
    // The loop above also passes on empty lists, so one type is required to return something.
    const auto metadata = run(ServerProvider::getPlugins(PluginType::Metadata));
    ASSERT_TRUE(metadata);
    EXPECT_FALSE(metadata->isEmpty());
    // A value outside the enumeration falls back to its decimal number, so 9 becomes "9".
    EXPECT_EQ(ServerProvider::pluginTypeSegment(static_cast<PluginType>(9)), QStringLiteral("9"));
}

TEST_F(ServerProvidersTest, RunsAPluginWithAllThreeParameters)
{
    const FakeArchive archive = firstArchive();
    const auto result = run(ServerProvider::usePlugin(QStringLiteral("faketagger"), archive.id, QStringLiteral("x y")));
    ASSERT_TRUE(result);
    EXPECT_EQ(lastRequest().method, "POST");
    // The order of the parameters is part of the expectation, and the space in "x y" goes out as
    // %20, not as a plus sign.
    EXPECT_EQ(lastRequest().target,
              QByteArray("/api/plugins/use?plugin=faketagger&id=") + archive.id.toLatin1() + "&arg=x%20y");
    EXPECT_TRUE(result->success);
    ASSERT_TRUE(result->data);
    EXPECT_FALSE(result->data->new_tags.isEmpty());

    // Without an argument the name still goes out.
    EXPECT_TRUE(run(ServerProvider::usePlugin(QStringLiteral("faketagger"), archive.id, std::nullopt)));
    EXPECT_EQ(lastRequest().target, QByteArray("/api/plugins/use?plugin=faketagger&id=") + archive.id.toLatin1() + "&arg");
}

TEST_F(ServerProvidersTest, JobStatus)
{
    // The job is put straight into the server's queue, so its number is known before the provider
    // asks for it.
    const int job = server().jobs().enqueue(QStringLiteral("regen_all_thumbnails"));
    const auto status = run(ServerProvider::getMinionStatus(job));
    ASSERT_TRUE(status);
    EXPECT_EQ(lastRequest().target, QByteArray("/api/minion/") + QByteArray::number(job));
    EXPECT_EQ(status->task, QStringLiteral("regen_all_thumbnails"));
    // Only a non-empty state is required, which keeps the test independent of how far the job has
    // got.
    EXPECT_FALSE(status->state.isEmpty());
}

TEST_F(ServerProvidersTest, WorkerStatusStopRestartAndRescan)
{
    const auto running = run(ShinobuProvider::getShinobuStatus());
    ASSERT_TRUE(running);
    EXPECT_EQ(lastRequest().target, "/api/shinobu");
    EXPECT_TRUE(running->is_alive);
    EXPECT_NE(running->pid, 0);

    // The stop has to come before the restart: only because the worker was seen dead in between
    // does is_alive afterwards prove that the restart did something.
    EXPECT_TRUE(run(ShinobuProvider::stopWorker()));
    EXPECT_EQ(lastRequest().method, "POST");
    EXPECT_EQ(lastRequest().target, "/api/shinobu/stop");
    EXPECT_FALSE(run(ShinobuProvider::getShinobuStatus())->is_alive);

    EXPECT_TRUE(run(ShinobuProvider::restartWorker()));
    EXPECT_EQ(lastRequest().target, "/api/shinobu/restart");
    const auto restarted = run(ShinobuProvider::getShinobuStatus());
    ASSERT_TRUE(restarted);
    EXPECT_TRUE(restarted->is_alive);

    const auto rescan = run(ShinobuProvider::rescan());
    ASSERT_TRUE(rescan);
    EXPECT_EQ(lastRequest().method, "POST");
    EXPECT_EQ(lastRequest().target, "/api/shinobu/rescan");
    // The pid is compared with the one read after the restart, not with the first one, because the
    // restart may already have changed it.
    EXPECT_GT(rescan->new_pid, restarted->pid);
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

} // namespace
