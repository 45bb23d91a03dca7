#pragma once

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

namespace Tavrel::Testing {

// One run of the real program as a child process on the X display, followed by what it writes to stderr:
// the pages its frame shows ("tavrel.pages: shown <Page>"), the pages of the tabs' page stacks by their object
// names ("tavrel.pages.stack: shown SettingsMain") and every QML or toolkit warning. Its stderr is
// passed on to the test's own, so a failing run can be read in the test log.
class ProgramRun : public QObject
{
    Q_OBJECT

public:
    ProgramRun();
    ~ProgramRun() override;

    // Starts the program with the environment (made to use the X display and to log its pages); false when it
    // does not start.
    bool start(const QString &program, QProcessEnvironment environment);
    // The next start has the signal blocked, as a launcher may leave it, so one sent at once waits for the
    // program to take it.
    void blockAtStart(int signal);

    // Waits until the frame has shown that page (now or before); false after the time-out or when the program
    // ended first.
    bool waitForPage(const QString &page, std::chrono::milliseconds timeout);
    // The pages shown so far, in order.
    [[nodiscard]] QStringList pages() const { return m_pages; }
    [[nodiscard]] QString currentPage() const { return m_pages.isEmpty() ? QString() : m_pages.last(); }

    // The pages the stacks made so far, in order.
    [[nodiscard]] QStringList stackPages() const { return m_stackPages; }
    // Waits until a stack has made that page after the first `from` of them; false after the time-out or when
    // the program ended first.
    bool waitForStackPage(const QString &page, qsizetype from, std::chrono::milliseconds timeout);

    // The QML and toolkit warnings printed so far.
    [[nodiscard]] QStringList warnings() const { return m_warnings; }
    // Every line of stderr so far.
    [[nodiscard]] QStringList lines() const { return m_lines; }

    [[nodiscard]] qint64 processId() const { return m_process.processId(); }
    [[nodiscard]] bool running() const { return m_process.state() != QProcess::NotRunning; }
    [[nodiscard]] QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    [[nodiscard]] int exitCode() const { return m_process.exitCode(); }

    // Waits for the program to end by itself; false when it still runs after the time-out.
    bool waitForExit(std::chrono::milliseconds timeout);
    // Ends the program by force (what is left after a failed test).
    void kill();

    // Whether a line of stderr is a warning of the views or the toolkit.
    [[nodiscard]] static bool isViewWarning(const QString &line);
    // The page a line reports as shown, or empty.
    [[nodiscard]] static QString shownPage(const QString &line);
    // The stack page a line reports as made, or empty.
    [[nodiscard]] static QString shownStackPage(const QString &line);

private:
    void readErrors();
    void takeLine(const QString &line);

    QProcess m_process;
    QByteArray m_pending;
    QStringList m_pages;
    QStringList m_stackPages;
    QStringList m_warnings;
    QStringList m_lines;
};

} // namespace Tavrel::Testing
