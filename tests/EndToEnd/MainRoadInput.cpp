/*
 * Drives the X display by running one xdotool process per action and waiting for it to end.
 * focusWindow() has to succeed first: it stores the window's id and its place on the screen, and
 * hover() and click() add that place to their points. Keys and text name no window, so they go to
 * whichever window has the focus at that moment. A failed action returns false and leaves its
 * reason in m_failure.
 */
#include "tests/EndToEnd/MainRoadInput.h"

#include "tests/Support/Async.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace Tavrel::Testing {

namespace {

using namespace std::chrono_literals;

QString xdotool()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdotool"));
}

} // namespace

MainRoadInput::MainRoadInput(qint64 processId) : m_processId(processId) {}

bool MainRoadInput::available()
{
    return !xdotool().isEmpty();
}

// `output` is filled before the exit code is looked at, so it may hold text even when the call
// fails. Success does not clear m_failure, which therefore means something only right after a
// false.
bool MainRoadInput::run(const QStringList &arguments, QString *output)
{
    QProcess process;
    process.start(xdotool(), arguments);
    // Also false when xdotool could not be started at all, so both cases end in the same "no
    // answer" text.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        m_failure = QStringLiteral("xdotool %1: no answer").arg(arguments.join(QLatin1Char(' ')));
        return false;
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (output)
        *output = out;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_failure = QStringLiteral("xdotool %1: %2").arg(arguments.join(QLatin1Char(' ')),
                                                           QString::fromUtf8(process.readAllStandardError()));
        return false;
    }
    return true;
}

bool MainRoadInput::focusWindow(std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    QString found;
    while (true) {
        // The program's one visible top-level window; the toolkit names the process in _NET_WM_PID.
        if (run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(m_processId)},
                &found)
            && !found.trimmed().isEmpty())
            break;
        // Checked after a search, so even a time-out of zero makes one attempt.
        if (deadline.hasExpired()) {
            m_failure = QStringLiteral("no visible window of process %1").arg(m_processId);
            return false;
        }
        spinUntil([] { return false; }, 200ms);
    }
    // The search prints one id per line and the last is taken: "12\n34\n" gives "34".
    m_window = found.trimmed().split(QLatin1Char('\n')).last().trimmed();
    // With no window manager the focus is set directly; --sync waits until the server has it.
    if (!run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window}))
        return false;
    QString shell;
    if (!run({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), m_window}, &shell))
        return false;
    // Reads one NAME=number line of the output: "X=-5" gives -5. The multiline option lets ^ and $
    // match at each line; a name that is not there gives 0.
    const auto value = [&shell](const QString &name) {
        const QRegularExpression line(QStringLiteral("^%1=(-?\\d+)$").arg(name), QRegularExpression::MultilineOption);
        return line.match(shell).captured(1).toInt();
    };
    m_geometry = QRect(value(QStringLiteral("X")), value(QStringLiteral("Y")), value(QStringLiteral("WIDTH")),
                       value(QStringLiteral("HEIGHT")));
    return true;
}

bool MainRoadInput::keys(const QStringList &names)
{
    // A short pause between keys, as fingers leave: a key repeat or a merged press would be another input.
    return run(QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
                           QStringLiteral("80")}
               + names);
}

bool MainRoadInput::type(const QString &text)
{
    return run({QStringLiteral("type"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
                QStringLiteral("60"), text});
}

bool MainRoadInput::hover(QPoint inWindow)
{
    // With the window at (100, 50), the point (20, 30) becomes (120, 80) on the screen. The place
    // is the one read by focusWindow(), so a window moved since then needs another call.
    const QPoint onScreen = m_geometry.topLeft() + inWindow;
    return run({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(onScreen.x()),
                QString::number(onScreen.y())});
}

bool MainRoadInput::click(QPoint inWindow)
{
    if (!hover(inWindow))
        return false;
    // The click carries no position and lands where hover() left the pointer.
    return run({QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace Tavrel::Testing
