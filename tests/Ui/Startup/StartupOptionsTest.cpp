/*
 * Covers the choices made from the environment around the toolkit's start: platform list, X11
 * resource name, session bus address and renderer. Most tests hand a made-up environment to
 * choose() and read one field of the result, where an empty field means that nothing was chosen.
 * The renderer choice takes its OpenGL check as a callback, so the tests need no driver. The last
 * test works on the process's own variables instead, in the order choose, apply, forget, and puts
 * back the bus and runtime folder variables it removed.
 */
#include "Desktop/StartupOptions.h"

#include <QFile>
#include <QLocalServer>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace Tavrel::Testing {
namespace {

using Ui::Desktop::StartupOptions;

const QByteArray appId = QByteArrayLiteral("io.example.Reader");

// A pair with an empty value makes a variable that is set but empty, which is a different case
// from leaving the pair out.
QProcessEnvironment environment(std::initializer_list<std::pair<const char *, const char *>> variables)
{
    QProcessEnvironment made;
    for (const auto &[name, value] : variables)
        made.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return made;
}

// With WAYLAND_DISPLAY set to wayland-0 the choice is "wayland;xcb", so xcb is still there to fall
// back on. An empty WAYLAND_DISPLAY counts as no Wayland session, and a QT_QPA_PLATFORM that is
// already set leaves the field empty.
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
        // A null and an empty QByteArray compare equal, so the {} rows accept either.
        EXPECT_EQ(StartupOptions::choose(c.environment, appId).platform, c.platform);
    }
}

// An empty RESOURCE_NAME is treated like a missing one and gets the application id. With "mine"
// the field stays empty, so there is nothing to put over the user's name.
TEST(StartupOptionsTest, TheApplicationIdNamesTheX11WindowUnlessTheUserNamedIt)
{
    EXPECT_EQ(StartupOptions::choose(environment({{"DISPLAY", ":0"}}), appId).resourceName, appId);
    EXPECT_EQ(StartupOptions::choose(environment({{"RESOURCE_NAME", ""}}), appId).resourceName, appId);
    EXPECT_TRUE(StartupOptions::choose(environment({{"RESOURCE_NAME", "mine"}}), appId).resourceName.isEmpty());
}

TEST(StartupOptionsTest, NoSessionBusIsLookedForUnlessTheDesktopNamesOne)
{
    // Runtime folders: with the bus socket, with a plain file of that name, with neither.
    QTemporaryDir withSocket;
    QTemporaryDir withFile;
    QTemporaryDir empty;
    ASSERT_TRUE(withSocket.isValid() && withFile.isValid() && empty.isValid());
    // Listening creates a real socket file, which goes away when the server closes; the server
    // therefore has to live until the cases have run. Options count only when set before listen().
    QLocalServer bus;
    bus.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(bus.listen(withSocket.filePath(QStringLiteral("bus"))));
    QFile file(withFile.filePath(QStringLiteral("bus")));
    // Opening for writing is enough to create the plain file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));

    // An address that is given is left alone, even when the runtime folder has no socket; the
    // second case shows this.
    const QByteArray address = QByteArrayLiteral("unix:path=/run/user/1000/bus");
    struct Case
    {
        const char *what;
        QByteArray address;
        QString runtime;
        bool disabled;
    };
    const Case cases[] = {
        {"an address", address, QString(), false},
        {"an address and a runtime folder without the socket", address, empty.path(), false},
        {"the socket in the runtime folder", QByteArray(), withSocket.path(), false},
        {"a file there that is no socket", QByteArray(), withFile.path(), true},
        {"a runtime folder without it", QByteArray(), empty.path(), true},
        {"a runtime folder that is not there", QByteArray(), empty.filePath(QStringLiteral("gone")), true},
        {"an empty address and no runtime folder", QByteArrayLiteral(""), QString(), true},
        {"nothing", QByteArray(), QString(), true},
    };
    for (const Case &c : cases) {
        QProcessEnvironment made;
        // Null leaves the variable unset, while an empty but non-null value sets it to empty text.
        // This is what separates the last two cases, and both have to end as disabled.
        if (!c.address.isNull())
            made.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(c.address));
        if (!c.runtime.isNull())
            made.insert(QStringLiteral("XDG_RUNTIME_DIR"), c.runtime);
        // An empty field stands for leaving the bus lookup as it is; "disabled:" is expected only
        // where neither an address nor a socket was found.
        EXPECT_EQ(StartupOptions::choose(made, appId).sessionBusAddress,
                  c.disabled ? QByteArrayLiteral("disabled:") : QByteArray())
            << c.what;
    }
}

// The OpenGL check must not run when the user has chosen a back end or a graphics API. Those rows
// set openGl to false, so they also show that the choice stands where the check would have failed.
// An empty variable is no choice: the check runs, fails, and gives Software.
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
        // Set by the callback, so it tells whether chooseRenderer() called it at all, which the
        // returned renderer alone cannot show.
        bool probed = false;
        const auto renderer = StartupOptions::chooseRenderer(c.environment, [&] {
            probed = true;
            return c.openGl;
        });
        EXPECT_EQ(renderer, c.renderer);
        EXPECT_EQ(probed, c.probed);
    }
}

// The warning depends on the list that was tried and the platform that came up. After
// "wayland;xcb", xcb means that Wayland failed, while wayland-egl is still Wayland and gives no
// text.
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
    // Removed so that choose() has to supply the application id itself.
    qunsetenv("RESOURCE_NAME");
    // Stands for a platform the user chose: apply() and forget() must both leave it as it is.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Both are saved and then removed, since an address, or a bus socket in the runtime folder,
    // would leave the bus field empty and the "disabled:" check below would fail.
    const QByteArray busAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtimeFolder = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    // systemEnvironment() returns a copy, so it has to be taken after the variables above are
    // changed.
    const StartupOptions options = StartupOptions::choose(QProcessEnvironment::systemEnvironment(), appId);
    options.apply();
    EXPECT_EQ(qgetenv("RESOURCE_NAME"), appId);
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArrayLiteral("offscreen"));
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArrayLiteral("disabled:"));
    // Only now may the variables go; the checks above need them as apply() left them.
    options.forget();
    EXPECT_FALSE(qEnvironmentVariableIsSet("RESOURCE_NAME"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
    // A null value means that the variable was not set before, and writing it back would create an
    // empty one. The checks above do not end the test when they fail, so this point is still
    // reached.
    if (!busAddress.isNull())
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress);
    if (!runtimeFolder.isNull())
        qputenv("XDG_RUNTIME_DIR", runtimeFolder);
    // What was there before is not ours to take away.
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArrayLiteral("offscreen"));
}

} // namespace
} // namespace Tavrel::Testing
