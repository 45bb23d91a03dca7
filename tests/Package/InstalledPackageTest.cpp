#include "tests/EndToEnd/ProgramHome.h"
#include "tests/EndToEnd/ProgramRun.h"
#include "tests/EndToEnd/ScreenCapture.h"
#include "tests/EndToEnd/X11WindowCloser.h"
#include "tests/Support/Async.h"
#include "tests/Support/FakeSettingsPortal.h"
#include "tests/Support/ImageChecks.h"
#include "tests/Support/PrivateSessionBus.h"
#include "tests/Support/TestEnvironment.h"
#include "tools/FakeServer/FakeLanraragiServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>

namespace Tavrel::Testing {
namespace {

using namespace std::chrono_literals;

const QString appId = QStringLiteral(TAVREL_APP_ID);
// The portal's values of "color-scheme".
constexpr uint prefersDark = 1;
constexpr uint prefersLight = 2;

// Runs a tool to its end; its standard output, or empty with a test failure when it fails.
QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << tool.errorString().toStdString();
        return {};
    }
    return tool.readAllStandardOutput();
}

// The Debian package that the suite's packaging step made, unpacked into a scratch root as dpkg would put it
// under /, and the program started from there: nothing of the build tree is on its way.
class InstalledPackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QFileInfoList packages = QDir(QStringLiteral(TAVREL_PACKAGE_DIR))
                                           .entryInfoList({QStringLiteral("*.deb")}, QDir::Files, QDir::Time);
        ASSERT_EQ(packages.size(), 1) << "the packaging step leaves one package in " TAVREL_PACKAGE_DIR;
        m_package = packages.first().absoluteFilePath();
        m_root = testHome() + QStringLiteral("/root");
        ASSERT_TRUE(QDir().mkpath(m_root));
        runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_package, m_root});
        ASSERT_FALSE(HasFailure());
    }

    void TearDown() override
    {
        m_run.kill();
        m_server.reset();
    }

    [[nodiscard]] QString installed(const QString &path) const { return m_root + QStringLiteral("/usr/") + path; }

    // The installed program against the fake server, with a profile for it, until the host page shows.
    void startAgainstFakeServer(QProcessEnvironment extra = {})
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under an X server (ctest wraps it in xvfb-run)";
        Tools::FakeLanraragiServer::Options options;
        options.library.seed = 9;
        options.library.archives = 12;
        m_server = std::make_unique<Tools::FakeLanraragiServer>(options);
        ASSERT_TRUE(m_server->start());
        m_home = std::make_unique<ProgramHome>(testHome() + QStringLiteral("/program"));
        m_home->writeRoamedSettings(QByteArrayLiteral("{\n    \"AutoUpdate\": false\n}\n"));
        m_home->writeProfile(QStringLiteral("3c9e2b41-7d5a-4f08-b6e1-9a2f4c7d0e53"), QStringLiteral("Fake"),
                             m_server->baseUrl(), m_server->apiKey());
        QProcessEnvironment environment = m_home->environment();
        // The host's session bus is not the test's business; a case that wants one names it.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.insert(extra);
        const QString program = installed(QStringLiteral("bin/tavrel"));
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        ASSERT_TRUE(m_run.start(program, environment));
        ASSERT_TRUE(m_run.waitForPage(QStringLiteral("HostTabPage"), 60s)) << "the host page never showed";
    }

    // A picture of the screen once the window is drawn, has settled (two pictures in a row are the same) and
    // `done` holds for it; false after the time-out.
    bool capture(const QString &name, const std::function<bool(const QImage &)> &done)
    {
        const QString path = QStringLiteral(TAVREL_SCREENSHOTS "/") + name + QStringLiteral(".png");
        QDeadlineTimer deadline(30s);
        QImage last;
        while (!deadline.hasExpired() && m_run.running()) {
            if (ScreenCapture::saveRootWindow(path) && looksDrawn(path)) {
                QImage screen(path);
                if (screen == last && done(screen))
                    return true;
                last = std::move(screen);
            }
            spinUntil([] { return false; }, 250ms);
        }
        return false;
    }

    void closeWindow()
    {
        if (X11WindowCloser::available())
            ASSERT_GE(X11WindowCloser::closeWindowsOf(m_run.processId()), 1) << "no window of the program found";
        else
            ::kill(pid_t(m_run.processId()), SIGTERM);
        ASSERT_TRUE(m_run.waitForExit(10s)) << "the program did not end";
        EXPECT_EQ(m_run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_run.exitCode(), 0);
        EXPECT_TRUE(m_run.warnings().isEmpty()) << m_run.warnings().join(QLatin1Char('\n')).toStdString();
    }

    QString m_package;
    QString m_root;
    std::unique_ptr<Tools::FakeLanraragiServer> m_server;
    std::unique_ptr<ProgramHome> m_home;
    ProgramRun m_run;
};

// The lightness of the window's background, at the bottom in the middle, between the library's cards.
double backgroundLightness(const QImage &screen)
{
    return screen.isNull() ? -1.0 : screen.pixelColor(screen.width() / 2, screen.height() - 6).lightnessF();
}

// Whether the tab strip is drawn in the top left corner (the loading page leaves it plain).
bool showsTabStrip(const QImage &screen)
{
    QSet<QRgb> colours;
    for (int y = 10; y < std::min(50, screen.height()); ++y) {
        for (int x = 0; x < std::min(200, screen.width()); ++x)
            colours.insert(screen.pixel(x, y));
    }
    return colours.size() >= 4;
}

TEST_F(InstalledPackageTest, PutsTheProgramItsEntryItsMetainfoAndItsIconsWhereTheDesktopLooks)
{
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/tavrel"))).isExecutable());
    const QString entryPath = installed(QStringLiteral("share/applications/") + appId + QStringLiteral(".desktop"));
    ASSERT_TRUE(QFileInfo::exists(entryPath));
    QSettings entry(entryPath, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("tavrel"));
    EXPECT_EQ(entry.value(QStringLiteral("Icon")).toString(), appId);
    EXPECT_EQ(entry.value(QStringLiteral("StartupWMClass")).toString(), appId);
    // The software centre's screenshots are pictures kept in the tree, named by their path in it.
    QFile metainfo(installed(QStringLiteral("share/metainfo/") + appId + QStringLiteral(".metainfo.xml")));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&metainfo);
    QStringList screenshots;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("image"))
            screenshots.append(xml.readElementText());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_FALSE(screenshots.isEmpty());
    for (const QString &address : std::as_const(screenshots)) {
        const QString path = address.section(QStringLiteral("/main/"), 1);
        const QImage picture(QStringLiteral(TAVREL_SOURCE_DIR "/") + path);
        EXPECT_FALSE(path.isEmpty() || picture.isNull()) << "no picture in the tree for " << address.toStdString();
    }

    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/scalable/apps/") + appId
                                            + QStringLiteral(".svg"))));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString icon = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + appId
                                       + QStringLiteral(".png"));
        const QImage image(icon);
        EXPECT_EQ(image.size(), QSize(size, size)) << icon.toStdString();
    }

    // The libraries' packages from shlibdeps, and what the program only loads by name.
    const QString depends = QString::fromUtf8(
        runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_package, QStringLiteral("Depends")}));
    for (const char *package :
         {"libqt6core6", "libqt6quick6", "libqt6dbus6", "libcurl4", "qml6-module-qtquick-controls",
          "qml6-module-qtquick-layouts", "qml6-module-qtquick-dialogs", "qt6-image-formats-plugins", "libjxl0.7",
          "libavif15", "fonts-noto-cjk", "fonts-noto-color-emoji"})
        EXPECT_TRUE(depends.contains(QLatin1String(package))) << package << " not in: " << depends.toStdString();
}

TEST_F(InstalledPackageTest, TheInstalledProgramShowsItsWindowAndFollowsThePortalsScheme)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    // Dark at the start, where the palette of a bare X server is light: only the portal can say so.
    FakeSettingsPortal portal(bus.connect(QStringLiteral("portal")), prefersDark);
    ASSERT_TRUE(portal.registered());
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    startAgainstFakeServer(extra);
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(capture(QStringLiteral("Theme-PortalSwitch-dark"), [](const QImage &screen) {
        return showsTabStrip(screen) && backgroundLightness(screen) < 0.25;
    })) << "the installed program did not start dark as the portal said";
    EXPECT_GE(portal.reads(), 1) << "the program did not ask the portal";
    // The window's X11 class name, by which the desktop finds the entry (its StartupWMClass).
    const QByteArray windows = runTool(QStringLiteral("xdotool"),
                                       {QStringLiteral("search"), QStringLiteral("--classname"),
                                        QLatin1Char('^') + QRegularExpression::escape(appId) + QLatin1Char('$')});
    EXPECT_FALSE(windows.trimmed().isEmpty()) << "no window of the class " << appId.toStdString();
    portal.changeScheme(prefersLight);
    EXPECT_TRUE(capture(QStringLiteral("Theme-PortalSwitch-light"), [](const QImage &screen) {
        return showsTabStrip(screen) && backgroundLightness(screen) > 0.8;
    })) << "the running program did not turn light when the portal said so";
    closeWindow();
}

} // namespace
} // namespace Tavrel::Testing
