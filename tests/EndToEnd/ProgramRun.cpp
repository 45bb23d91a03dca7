/*
 * Runs the program as a child process and turns its stderr into lists that tests can wait on.
 * readErrors() cuts the bytes into lines, and takeLine() stores each line and sorts it as a page,
 * a stack page or a warning. The waiting methods spin until the list has what they look for or the
 * process has ended, then read once more for output that came last. blockAtStart() takes effect
 * only when called before start().
 */
#include "tests/EndToEnd/ProgramRun.h"

#include "tests/Support/Async.h"

#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <utility>

namespace Tavrel::Testing {

ProgramRun::ProgramRun()
{
    // Stdout goes to the null device, so it neither mixes with the lines of stderr nor fills a
    // pipe that nobody reads.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    connect(&m_process, &QProcess::readyReadStandardError, this, &ProgramRun::readErrors);
}

// The lists are declared after m_process and so are destroyed before it; ending the process here
// means late output still finds them alive.
ProgramRun::~ProgramRun()
{
    kill();
}

bool ProgramRun::start(const QString &program, QProcessEnvironment environment)
{
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Turns on the info lines that waitForPage() and waitForStackPage() depend on.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tavrel.pages.info=true;tavrel.pages.stack.info=true"));
    // The message's type in front tells warnings from the pages' info lines.
    environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                       QStringLiteral("%{type} %{if-category}%{category}: %{endif}%{message}"));
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(program);
    m_process.start();
    return m_process.waitForStarted(10000);
}

// The signal mask survives exec, so the program begins with the signal blocked, and one sent
// meanwhile stays pending until it is unblocked.
void ProgramRun::blockAtStart(int signal)
{
    // Runs in the child between fork and exec: only async-signal-safe calls.
    m_process.setChildProcessModifier([signal] {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, signal);
        ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
    });
}

bool ProgramRun::waitForPage(const QString &page, std::chrono::milliseconds timeout)
{
    spinUntil([&] { return m_pages.contains(page) || !running(); }, timeout);
    readErrors();
    return m_pages.contains(page);
}

bool ProgramRun::waitForStackPage(const QString &page, qsizetype from, std::chrono::milliseconds timeout)
{
    // With the pages A, B, A and `from` 1, A is found at index 2. Passing the size of stackPages()
    // taken before an action accepts only pages made after it.
    const auto made = [&] { return m_stackPages.indexOf(page, from) >= 0; };
    spinUntil([&] { return made() || !running(); }, timeout);
    readErrors();
    return made();
}

bool ProgramRun::waitForExit(std::chrono::milliseconds timeout)
{
    spinUntil([&] { return !running(); }, timeout);
    readErrors();
    // The last output may lack a newline and would otherwise stay in m_pending. The exchange
    // empties it, so a second call does not report it again.
    if (!m_pending.isEmpty())
        takeLine(QString::fromUtf8(std::exchange(m_pending, {})));
    return !running();
}

void ProgramRun::kill()
{
    if (!running())
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

void ProgramRun::readErrors()
{
    m_pending += m_process.readAllStandardError();
    // A read may stop within a line or within a UTF-8 character, so bytes are decoded only once
    // their newline is there: "a\nb" gives the line "a" and keeps "b".
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        takeLine(QString::fromUtf8(line));
    }
}

void ProgramRun::takeLine(const QString &line)
{
    std::fprintf(stderr, "tavrel| %s\n", qPrintable(line));
    m_lines.append(line);
    if (const QString page = shownPage(line); !page.isEmpty())
        m_pages.append(page);
    else if (const QString stackPage = shownStackPage(line); !stackPage.isEmpty())
        m_stackPages.append(stackPage);
    else if (isViewWarning(line))
        m_warnings.append(line);
}

bool ProgramRun::isViewWarning(const QString &line)
{
    // Info and debug lines are the program's own trace; anything else from the views or the toolkit counts,
    // and so does any line that names a QML file (a message of several lines goes on without a type).
    if (line.startsWith(QLatin1String("info ")) || line.startsWith(QLatin1String("debug ")))
        return false;
    // The category stands as "qt.qml.binding: ..." or "Warning [qt.qml.binding]: ...".
    static const QRegularExpression viewCategory(
        QStringLiteral("(^|[\\s\\[])(qt\\.qml|qt\\.quick|qml[:\\]]|js[:\\]])"));
    // "warning qt.qml.binding: loop" matches by its category; "Main.qml:12: error" matches by the
    // file name alone.
    return line.contains(QLatin1String(".qml:")) || viewCategory.match(line).hasMatch();
}

QString ProgramRun::shownPage(const QString &line)
{
    // The colon right after "pages" keeps out the lines of tavrel.pages.stack. Without a match the
    // captured text is empty, which takeLine() reads as no page.
    static const QRegularExpression shown(QStringLiteral("tavrel\\.pages: shown (\\w+)\\s*$"));
    return shown.match(line).captured(1);
}

QString ProgramRun::shownStackPage(const QString &line)
{
    static const QRegularExpression shown(QStringLiteral("tavrel\\.pages\\.stack: shown (\\w+)\\s*$"));
    return shown.match(line).captured(1);
}

} // namespace Tavrel::Testing
