#include "tests/EndToEnd/ProgramHome.h"
#include "tests/EndToEnd/ProgramRun.h"
#include "tests/EndToEnd/ScreenCapture.h"
#include "tests/EndToEnd/X11WindowCloser.h"
#include "tests/Support/Async.h"
#include "tests/Support/ImageChecks.h"
#include "tests/Support/TestEnvironment.h"
#include "tools/FakeServer/FakeLanraragiServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace Tavrel::Testing {
namespace {

using namespace std::chrono_literals;

// The real program under the X server that ctest starts for this suite, against the fake server in this
// process, with a HOME of its own. It follows the pages by the program's log, takes a picture of the screen at
// each one into <build>/screenshots, and fails on any warning of the views.
class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under an X server (ctest wraps it in xvfb-run)";
        Tools::FakeLanraragiServer::Options options;
        options.library.seed = 5;
        options.library.archives = 24;
        options.files.pageSize = QSize(200, 300);
        m_server = std::make_unique<Tools::FakeLanraragiServer>(options);
        ASSERT_TRUE(m_server->start());
        m_home = std::make_unique<ProgramHome>(testHome() + QStringLiteral("/program"));
        // Nothing leaves the machine.
        m_home->writeRoamedSettings(QByteArrayLiteral("{\n    \"AutoUpdate\": false\n}\n"));
    }

    void TearDown() override
    {
        m_run.kill();
        m_server.reset();
    }

    void start()
    {
        ASSERT_TRUE(QFileInfo(QStringLiteral(TAVREL_PROGRAM)).isExecutable()) << TAVREL_PROGRAM;
        ASSERT_TRUE(m_run.start(QStringLiteral(TAVREL_PROGRAM), m_home->environment()));
    }

    // A picture of the page once it has settled (the frame's transitions take a quarter of a second) and is
    // drawn, taken while the page is still the one shown.
    void screenshot(const QString &page)
    {
        const QString path = QStringLiteral(TAVREL_SCREENSHOTS "/") + page + QStringLiteral(".png");
        spinUntil([] { return false; }, 600ms);
        QDeadlineTimer deadline(15s);
        bool drawn = false;
        while (!drawn && !deadline.hasExpired() && m_run.currentPage() == page) {
            ASSERT_TRUE(ScreenCapture::saveRootWindow(path)) << "import -window root failed for " << path.toStdString();
            drawn = looksDrawn(path);
            if (!drawn)
                spinUntil([] { return false; }, 250ms);
        }
        EXPECT_EQ(m_run.currentPage(), page) << "the page changed before its picture was taken";
        EXPECT_TRUE(drawn) << path.toStdString() << " looks blank";
    }

    // Closes the window as a user does and expects the program to end by itself, cleanly.
    void closeWindow()
    {
        if (X11WindowCloser::available()) {
            ASSERT_GE(X11WindowCloser::closeWindowsOf(m_run.processId()), 1) << "no window of the program found";
            ASSERT_TRUE(m_run.waitForExit(10s)) << "the program did not end after its window was closed";
            EXPECT_EQ(m_run.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(m_run.exitCode(), 0);
        } else {
            // Without a way to the X server the program gets SIGTERM, which closes its window the same way.
            ::kill(pid_t(m_run.processId()), SIGTERM);
            ASSERT_TRUE(m_run.waitForExit(10s)) << "the program did not end on SIGTERM";
        }
    }

    void expectNoWarnings() const
    {
        EXPECT_TRUE(m_run.warnings().isEmpty()) << m_run.warnings().join(QLatin1Char('\n')).toStdString();
    }

    std::unique_ptr<Tools::FakeLanraragiServer> m_server;
    std::unique_ptr<ProgramHome> m_home;
    ProgramRun m_run;
};

TEST_F(EndToEndTest, AProfileThatConnectsGoesFromTheLoadingPageToTheHostPage)
{
    // The server takes its time to answer, so the loading page is really seen.
    Tools::Fault slow;
    slow.delay = 2000ms;
    slow.times = 1;
    m_server->http().addFault("GET", QStringLiteral("/api/info"), slow);
    m_home->writeProfile(QStringLiteral("0f5f6a43-3f0e-4b3c-9d7e-2a4c9f1e8b10"), QStringLiteral("Fake"),
                         m_server->baseUrl(), m_server->apiKey());
    start();

    ASSERT_TRUE(m_run.waitForPage(QStringLiteral("LoadingPage"), 30s)) << "the loading page never showed";
    screenshot(QStringLiteral("LoadingPage"));
    ASSERT_TRUE(m_run.waitForPage(QStringLiteral("HostTabPage"), 60s)) << "the host page never showed";
    screenshot(QStringLiteral("HostTabPage"));
    EXPECT_EQ(m_run.pages(), (QStringList{QStringLiteral("LoadingPage"), QStringLiteral("HostTabPage")}));

    // The profile's key reached the server.
    bool keyed = false;
    for (const Tools::FakeRequest &request : m_server->http().requestLog()) {
        if (request.path == QLatin1String("/api/info"))
            keyed = keyed || request.header("Authorization") == m_server->authorizationHeader();
    }
    EXPECT_TRUE(keyed);

    closeWindow();
    expectNoWarnings();
}

TEST_F(EndToEndTest, SigtermEndsTheProgramAsClosingItsWindowDoesWithTheSessionSaved)
{
    const QString uid = QStringLiteral("5b1e0c2d-8f3a-4d6e-a1b2-c3d4e5f60718");
    m_home->writeProfile(uid, QStringLiteral("Fake"), m_server->baseUrl(), m_server->apiKey());
    const QString session = m_home->configFolder() + QStringLiteral("/Session/") + uid + QStringLiteral(".json");
    start();
    ASSERT_TRUE(m_run.waitForPage(QStringLiteral("HostTabPage"), 60s)) << "the host page never showed";
    ASSERT_FALSE(QFileInfo::exists(session));

    ::kill(pid_t(m_run.processId()), SIGTERM);
    ASSERT_TRUE(m_run.waitForExit(10s)) << "the program did not end on SIGTERM";
    EXPECT_EQ(m_run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_run.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(session)) << "no session was saved at " << session.toStdString();
    expectNoWarnings();
}

TEST_F(EndToEndTest, SigtermEndsTheProgramOnTheFirstRunPage)
{
    start();
    ASSERT_TRUE(m_run.waitForPage(QStringLiteral("FirstRunPage"), 30s)) << "the first-run page never showed";

    ::kill(pid_t(m_run.processId()), SIGTERM);
    ASSERT_TRUE(m_run.waitForExit(10s)) << "the program did not end on SIGTERM";
    EXPECT_EQ(m_run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_run.exitCode(), 0);
    expectNoWarnings();
}

TEST_F(EndToEndTest, SigtermSentAsTheProgramStartsEndsItInOrderOnceItRuns)
{
    // Held back by the blocked signal until the program takes it, however early it comes.
    m_run.blockAtStart(SIGTERM);
    start();
    ::kill(pid_t(m_run.processId()), SIGTERM);
    ASSERT_TRUE(m_run.waitForExit(30s)) << "the program did not end on SIGTERM";
    EXPECT_EQ(m_run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_run.exitCode(), 0);
    expectNoWarnings();
}

TEST_F(EndToEndTest, WithoutItsHttpLibraryTheProgramStartsAndSaysWhyNoServerAnswers)
{
    // The loader finds this unloadable file first under the library's name.
    const QString libraries = testHome() + QStringLiteral("/libraries");
    ASSERT_TRUE(QDir().mkpath(libraries));
    QFile broken(libraries + QStringLiteral("/libcurl.so.4"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    broken.close();
    m_home->writeProfile(QStringLiteral("2c8e4b1a-7d3f-4e5a-9b6c-0d1e2f3a4b5c"), QStringLiteral("Fake"),
                         m_server->baseUrl(), m_server->apiKey());
    QProcessEnvironment environment = m_home->environment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries);
    ASSERT_TRUE(m_run.start(QStringLiteral(TAVREL_PROGRAM), environment));

    ASSERT_TRUE(m_run.waitForPage(QStringLiteral("LoadingPage"), 30s)) << "the loading page never showed";
    const auto told = [this] {
        for (const QString &line : m_run.lines()) {
            if (line.contains(QLatin1String("libcurl.so.4 could not be opened")))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(spinUntil(told, 30s)) << "the log does not say why no request was sent";
    // No request went out, and the program waits on the loading page with its ways on.
    spinUntil([] { return false; }, 500ms);
    EXPECT_TRUE(m_server->http().requestLog().isEmpty());
    EXPECT_EQ(m_run.pages(), QStringList{QStringLiteral("LoadingPage")});
    EXPECT_TRUE(m_run.running());

    closeWindow();
    expectNoWarnings();
}

TEST_F(EndToEndTest, WithoutAProfileTheFirstRunPageShows)
{
    start();

    ASSERT_TRUE(m_run.waitForPage(QStringLiteral("FirstRunPage"), 30s)) << "the first-run page never showed";
    screenshot(QStringLiteral("FirstRunPage"));
    EXPECT_EQ(m_run.pages(), (QStringList{QStringLiteral("LoadingPage"), QStringLiteral("FirstRunPage")}));
    EXPECT_TRUE(m_server->http().requestLog().isEmpty());

    closeWindow();
    expectNoWarnings();
}

} // namespace
} // namespace Tavrel::Testing
