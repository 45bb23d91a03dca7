#include "Desktop/Program.h"
#include "tests/Support/VirtualDisplay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {
namespace {

// The windows on the display with their WM_CLASS, as xwininfo lists them.
QString windowTree(const QString &display)
{
    QProcess lister;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    lister.setProcessEnvironment(environment);
    lister.start(QStandardPaths::findExecutable(QStringLiteral("xwininfo")),
                 {QStringLiteral("-root"), QStringLiteral("-tree")});
    lister.waitForFinished(5000);
    return QString::fromLocal8Bit(lister.readAllStandardOutput());
}

// The program itself, as a desktop without a Wayland compositor starts it: the session names a Wayland display
// that is not there, and the command line carries words the program does not know.
TEST(ProgramTest, WithoutAWaylandCompositorTheWindowComesUpOnX11UnderTheApplicationId)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../Desktop/tavrel");
    if (!QFileInfo(program).isExecutable() || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "needs the built program, Xvfb and xwininfo";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("RESOURCE_NAME"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("tavrel-no-compositor-here"));
    QProcess tavrel;
    tavrel.setProcessEnvironment(environment);
    tavrel.start(program, {QStringLiteral("--no-such-option"), QStringLiteral("some archive.cbz")});
    ASSERT_TRUE(tavrel.waitForStarted());

    const QString windowClass = QStringLiteral("(\"%1\" \"Tavrel\")").arg(QLatin1StringView(Ui::Desktop::Program::applicationId()));
    QString tree;
    const QDeadlineTimer deadline(30000);
    while (!tree.contains(windowClass) && !deadline.hasExpired() && tavrel.state() == QProcess::Running) {
        QThread::msleep(200);
        tree = windowTree(display.name());
    }
    // Let the first page settle, so that its warnings would be in the output.
    QThread::msleep(1500);
    const bool running = tavrel.state() == QProcess::Running;
    tavrel.terminate();
    if (!tavrel.waitForFinished(5000))
        tavrel.kill();
    tavrel.waitForFinished(5000);
    const QString output = QString::fromLocal8Bit(tavrel.readAllStandardError());

    EXPECT_TRUE(running) << output.toStdString();
    EXPECT_TRUE(tree.contains(windowClass)) << tree.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Wayland could not be started; the program runs on xcb")))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral(".qml:"))) << output.toStdString();
}

// The browser engine of the server's web pages (some 150 MB of libraries with theirs) comes through its QML module
// when a web page opens: the program itself does not need it to start. The dynamic loader lists what the program
// needs without running it.
TEST(ProgramTest, TheProgramStartsWithoutLoadingTheBrowserEngine)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../Desktop/tavrel");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "needs the built program";
    QProcess loader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    loader.setProcessEnvironment(environment);
    loader.start(program, {});
    ASSERT_TRUE(loader.waitForFinished(30000));
    const QString needed = QString::fromLocal8Bit(loader.readAllStandardOutput());
    // The toolkit's own libraries are there, so the list is the program's.
    ASSERT_TRUE(needed.contains(QStringLiteral("libQt6Quick.so"))) << needed.toStdString();
    EXPECT_FALSE(needed.contains(QStringLiteral("libQt6WebEngine"))) << needed.toStdString();
}

} // namespace
} // namespace Tavrel::Testing
