#include "Desktop/StartupOptions.h"

#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace Tavrel::Testing {
namespace {

using Ui::Desktop::StartupOptions;

const QByteArray appId = QByteArrayLiteral("io.example.Reader");

QProcessEnvironment environment(std::initializer_list<std::pair<const char *, const char *>> variables)
{
    QProcessEnvironment made;
    for (const auto &[name, value] : variables)
        made.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return made;
}

TEST(StartupOptionsTest, WaylandIsTriedFirstOnlyWhenNobodyChoseAPlatform)
{
    struct Case
    {
        const char *name;
        QProcessEnvironment environment;
        QByteArray platform;
    };
    const Case cases[] = {
        {"X11 session", environment({{"DISPLAY", ":0"}}), {}},
        {"Wayland session", environment({{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}), "wayland;xcb"},
        {"Wayland without X11", environment({{"WAYLAND_DISPLAY", "wayland-1"}}), "wayland;xcb"},
        {"empty Wayland display", environment({{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}}), {}},
        {"user's platform", environment({{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "xcb"}}), {}},
        {"headless", environment({{"QT_QPA_PLATFORM", "offscreen"}}), {}},
        {"nothing at all", environment({}), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StartupOptions::choose(c.environment, appId).platform, c.platform);
    }
}

TEST(StartupOptionsTest, TheApplicationIdNamesTheX11WindowUnlessTheUserNamedIt)
{
    EXPECT_EQ(StartupOptions::choose(environment({{"DISPLAY", ":0"}}), appId).resourceName, appId);
    EXPECT_EQ(StartupOptions::choose(environment({{"RESOURCE_NAME", ""}}), appId).resourceName, appId);
    EXPECT_TRUE(StartupOptions::choose(environment({{"RESOURCE_NAME", "mine"}}), appId).resourceName.isEmpty());
}

TEST(StartupOptionsTest, SoftwareDrawingOnlyWhenOpenGlFailsAndNobodyChoseARenderer)
{
    struct Case
    {
        const char *name;
        QProcessEnvironment environment;
        bool openGl;
        StartupOptions::Renderer renderer;
        bool probed;
    };
    using Renderer = StartupOptions::Renderer;
    const Case cases[] = {
        {"OpenGL works", environment({}), true, Renderer::Default, true},
        {"no OpenGL", environment({}), false, Renderer::Software, true},
        {"user's Qt Quick back end", environment({{"QT_QUICK_BACKEND", "software"}}), false, Renderer::Default, false},
        {"user's graphics API", environment({{"QSG_RHI_BACKEND", "vulkan"}}), false, Renderer::Default, false},
        {"empty choices count as none", environment({{"QT_QUICK_BACKEND", ""}}), false, Renderer::Software, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool probed = false;
        const auto renderer = StartupOptions::chooseRenderer(c.environment, [&] {
            probed = true;
            return c.openGl;
        });
        EXPECT_EQ(renderer, c.renderer);
        EXPECT_EQ(probed, c.probed);
    }
}

TEST(StartupOptionsTest, AFailedWaylandIsReportedOnce)
{
    StartupOptions tried;
    tried.platform = QByteArrayLiteral("wayland;xcb");
    EXPECT_EQ(tried.fallbackWarning(QStringLiteral("xcb")),
              QStringLiteral("Wayland could not be started; the program runs on xcb"));
    EXPECT_TRUE(tried.fallbackWarning(QStringLiteral("wayland")).isEmpty());
    EXPECT_TRUE(tried.fallbackWarning(QStringLiteral("wayland-egl")).isEmpty());
    // Qt's own choice, or the user's, is not a fallback.
    EXPECT_TRUE(StartupOptions().fallbackWarning(QStringLiteral("xcb")).isEmpty());
}

TEST(StartupOptionsTest, TheChoicesLeaveTheEnvironmentWhenTheToolkitHasReadThem)
{
    qunsetenv("RESOURCE_NAME");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const StartupOptions options = StartupOptions::choose(QProcessEnvironment::systemEnvironment(), appId);
    options.apply();
    EXPECT_EQ(qgetenv("RESOURCE_NAME"), appId);
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArrayLiteral("offscreen"));
    options.forget();
    EXPECT_FALSE(qEnvironmentVariableIsSet("RESOURCE_NAME"));
    // What was there before is not ours to take away.
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArrayLiteral("offscreen"));
}

} // namespace
} // namespace Tavrel::Testing
