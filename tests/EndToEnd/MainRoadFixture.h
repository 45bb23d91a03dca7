#pragma once

#include "tests/EndToEnd/MainRoadInput.h"
#include "tests/EndToEnd/MainRoadScreen.h"
#include "tests/EndToEnd/ProgramHome.h"
#include "tests/EndToEnd/ProgramRun.h"
#include "tests/EndToEnd/ScreenCapture.h"
#include "tests/EndToEnd/X11WindowCloser.h"
#include "tests/Support/Async.h"
#include "tests/Support/ImageChecks.h"
#include "tests/Support/TestEnvironment.h"
#include "tools/FakeServer/FakeLanraragiServer.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>

namespace Tavrel::Testing {

using namespace std::chrono_literals;

// Places in the program's window (1280 x 800, the whole screen) of the controls that have no colour of their own
// to be found by, as the views lay them out at that size; the reader settings' switches relative to the top left
// of the flyout, wherever it opens.
struct Places
{
    QPoint searchBox;
    // The box itself, and the part of it that the first typed letters cover (right of where the empty box's
    // cursor stands).
    QRect searchBoxArea;
    QRect searchTextArea;
    // Where the library's cards lie below the search panel.
    QRect grid;
    QPoint readerSettingsButton;
    QPoint twoPagesSwitch;
    QPoint rightToLeftSwitch;
};

// The underline of a text box that has the keyboard: the light theme's accent.
inline constexpr QColor FocusUnderline(0x00, 0x5f, 0xb8);

inline constexpr Places Layout{
    .searchBox = QPoint(630, 74),
    .searchBoxArea = QRect(470, 50, 340, 50),
    .searchTextArea = QRect(515, 62, 180, 24),
    .grid = QRect(0, 230, 1280, 570),
    .readerSettingsButton = QPoint(1149, 30),
    .twoPagesSwitch = QPoint(242, 84),
    .rightToLeftSwitch = QPoint(242, 56),
};

// The real program under Xvfb against the fake server in this process, driven as a user drives it with keyboard
// and mouse: its steps are checked by what the program asked the server for and by what the screen shows, with a
// picture of each step in <build>/screenshots; no QML warning is allowed on the way.
class MainRoadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under an X server (ctest wraps it in xvfb-run)";
        if (!MainRoadInput::available())
            GTEST_SKIP() << "xdotool is not installed (scripts/install-deps installs it)";
        Tools::FakeLanraragiServer::Options options;
        options.library.seed = 9;
        options.library.archives = 30;
        options.library.minPages = 8;
        options.library.maxPages = 14;
        options.files.pageSize = QSize(600, 900);
        options.files.formats = {Tools::FakePageFormat::Jpeg};
        options.files.spreadPercent = 0;
        // A server on the home network.
        options.latency = 20ms;
        m_server = std::make_unique<Tools::FakeLanraragiServer>(options);
        m_server->library().updateAllArchives([](Tools::FakeArchive &a) { a.thumbnailReady = true; });
        ASSERT_TRUE(m_server->start());
        m_home = std::make_unique<ProgramHome>(testHome() + QStringLiteral("/program"));
        m_home->writeRoamedSettings(QByteArrayLiteral("{\n    \"AutoUpdate\": false\n}\n"));
        m_home->writeProfile(QStringLiteral("7d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), QStringLiteral("Fake"),
                             m_server->baseUrl(), m_server->apiKey());
    }

    void TearDown() override
    {
        m_run.kill();
        m_server.reset();
    }

    // Waits for a request of the program that `match` accepts, among those after the first `from` of the log.
    bool waitForRequest(const std::function<bool(const Tools::FakeRequest &)> &match, qsizetype from = 0,
                        std::chrono::milliseconds timeout = 20s)
    {
        return spinUntil(
            [&] {
                const QList<Tools::FakeRequest> log = m_server->http().requestLog();
                for (qsizetype i = from; i < log.size(); ++i) {
                    if (match(log.at(i)))
                        return true;
                }
                return false;
            },
            timeout);
    }
    [[nodiscard]] qsizetype logged() const { return m_server->http().requestLog().size(); }

    // Waits until the program has asked nothing of the server for a while and the frame's fades are over.
    void settle()
    {
        qsizetype seen = logged();
        QDeadlineTimer quiet(700ms);
        QDeadlineTimer limit(15s);
        while (!quiet.hasExpired() && !limit.hasExpired()) {
            spinUntil([] { return false; }, 100ms);
            if (logged() != seen || m_server->http().stats().inFlightRequests > 0) {
                seen = logged();
                quiet.setRemainingTime(700ms);
            }
        }
    }

    // A picture of the screen as the step left it, checked not blank.
    QImage shoot(const QString &step)
    {
        return shootAs(QStringLiteral("%1-%2-%3").arg(m_road).arg(++m_step, 2, 10, QLatin1Char('0')).arg(step));
    }
    // The same, once the screen shows what `shows` looks for (after the time-out too, for the step's own checks
    // to tell what is missing).
    QImage shootWhen(const QString &step, const std::function<bool(const QImage &)> &shows)
    {
        waitForScreen(shows);
        return shoot(step);
    }
    QImage shootAs(const QString &name)
    {
        settle();
        const QString path = QStringLiteral(TAVREL_SCREENSHOTS "/") + name + QStringLiteral(".png");
        EXPECT_TRUE(ScreenCapture::saveRootWindow(path)) << "import -window root failed for " << path.toStdString();
        EXPECT_TRUE(looksDrawn(path)) << path.toStdString() << " looks blank";
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    // The screen as it stands, for a step that waits for the program to draw something; not kept.
    [[nodiscard]] QImage capture() const
    {
        const QString path = testHome() + QStringLiteral("/screen.png");
        if (!ScreenCapture::saveRootWindow(path))
            return {};
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    // Waits until the screen shows what `shows` looks for. The program may answer its requests long before it
    // draws the answer: on a loaded machine its frames come slowly, and the frame's fade from one page to the
    // next (which takes no click while it runs) lasts seconds.
    bool waitForScreen(const std::function<bool(const QImage &)> &shows, std::chrono::milliseconds timeout = 30s)
    {
        QDeadlineTimer deadline(timeout);
        while (true) {
            if (const QImage screen = capture(); !screen.isNull() && shows(screen))
                return true;
            if (deadline.hasExpired())
                return false;
            spinUntil([] { return false; }, 100ms);
        }
    }

    [[nodiscard]] QJsonObject settingsFile(const QString &path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The program started, its window focused and the library shown with its covers, in `shot`.
    void openLibrary(QImage &shot)
    {
        ASSERT_TRUE(m_run.start(QStringLiteral(TAVREL_PROGRAM), m_home->environment()));
        ASSERT_TRUE(m_run.waitForPage(QStringLiteral("HostTabPage"), 60s)) << "the host page never showed";
        m_input = std::make_unique<MainRoadInput>(m_run.processId());
        ASSERT_TRUE(m_input->focusWindow(20s)) << m_input->failure().toStdString();

        ASSERT_TRUE(waitForRequest([](const Tools::FakeRequest &r) { return r.path == QLatin1String("/api/search"); }))
            << "the library never searched";
        ASSERT_TRUE(
            waitForRequest([](const Tools::FakeRequest &r) { return r.path.endsWith(QLatin1String("/thumbnail")); }))
            << "no cover was asked for";
        // A row of covers in the grid: one colour alone might be the loading page's logo, which is still there
        // after the requests on a loaded machine.
        QList<QColor> covers;
        for (const Tools::FakeArchive &archive : m_server->library().archives())
            covers << MainRoadScreen::panelColour(archive.id);
        ASSERT_TRUE(waitForScreen([&covers](const QImage &screen) {
            return std::count_if(covers.cbegin(), covers.cend(), [&screen](QColor colour) {
                       return MainRoadScreen::findColour(screen, colour, Layout.grid).has_value();
                   })
                >= 6;
        })) << "the library's covers never came on the screen";
        shot = shoot(QStringLiteral("library"));
    }

    // `term` typed into the search box and sent with Enter, until the server is asked for it.
    void search(const QString &term, const QString &filter)
    {
        const qsizetype mark = logged();
        QImage focused;
        ASSERT_NO_FATAL_FAILURE(focusSearchBox(focused));
        ASSERT_TRUE(m_input->type(term)) << m_input->failure().toStdString();
        ASSERT_TRUE(waitForScreen([&focused](const QImage &screen) {
            return !MainRoadScreen::changedBounds(focused, screen, Layout.searchTextArea).isEmpty();
        })) << "the typed text never showed in the search box";
        ASSERT_TRUE(m_input->key(QStringLiteral("Return"))) << m_input->failure().toStdString();
        ASSERT_TRUE(waitForRequest(
            [&filter](const Tools::FakeRequest &r) {
                return r.path == QLatin1String("/api/search") && r.queryValue(QStringLiteral("filter")).contains(filter);
            },
            mark))
            << "the typed search never reached the server; searched for since: "
            << searchesSince(mark).join(QStringLiteral(" | ")).toStdString();
    }

    // Clicks into the search box until it shows that it has the keyboard, as `focused`: a click that comes while
    // the frame still fades the page in is not taken, and what is typed after it goes nowhere. Another click
    // into a box that has the keyboard only moves its cursor.
    void focusSearchBox(QImage &focused)
    {
        const auto hasFocus = [](const QImage &screen) {
            return MainRoadScreen::findColour(screen, FocusUnderline, Layout.searchBoxArea, 200).has_value();
        };
        QDeadlineTimer deadline(40s);
        do {
            ASSERT_TRUE(m_input->click(Layout.searchBox)) << m_input->failure().toStdString();
            if (waitForScreen([&](const QImage &screen) {
                    focused = screen;
                    return hasFocus(screen);
                },
                4s))
                return;
        } while (!deadline.hasExpired());
        FAIL() << "the search box never took the keyboard";
    }

    // The filters of the searches the program sent after the first `from` requests of the log.
    [[nodiscard]] QStringList searchesSince(qsizetype from) const
    {
        QStringList filters;
        const QList<Tools::FakeRequest> log = m_server->http().requestLog();
        for (qsizetype i = from; i < log.size(); ++i) {
            if (log.at(i).path == QLatin1String("/api/search"))
                filters << QLatin1Char('"') + log.at(i).queryValue(QStringLiteral("filter")) + QLatin1Char('"');
        }
        return filters;
    }

    // A click on the cover of `archive` in `grid`, until its tab asks for its pages.
    void openArchive(const QImage &grid, const Tools::FakeArchive &archive)
    {
        const std::optional<QPoint> cover = MainRoadScreen::findColour(grid, MainRoadScreen::panelColour(archive.id));
        ASSERT_TRUE(cover.has_value()) << "the archive's cover is not on the screen";
        const qsizetype mark = logged();
        ASSERT_TRUE(m_input->click(*cover)) << m_input->failure().toStdString();
        const QString filesPath = QStringLiteral("/api/archives/%1/files").arg(archive.id);
        ASSERT_TRUE(waitForRequest([&](const Tools::FakeRequest &r) { return r.path == filesPath; }, mark))
            << "the archive's tab never asked for its pages";
    }

    // The road up to the open reader: the library with its covers, a search for one archive's title typed into
    // the box and sent with Enter, a click on that archive's cover, then on one of its pages in the overview.
    void openReaderFromASearch()
    {
        QImage library;
        ASSERT_NO_FATAL_FAILURE(openLibrary(library));

        // A title of plain words, which any keyboard types.
        const QList<Tools::FakeArchive> archives = m_server->library().archives();
        const QRegularExpression plain(QStringLiteral("^[A-Za-z]+( [A-Za-z]+)*$"));
        for (qsizetype i = archives.size() / 2; i < archives.size() && m_wanted.id.isEmpty(); ++i) {
            if (plain.match(archives.at(i).title).hasMatch())
                m_wanted = archives.at(i);
        }
        ASSERT_FALSE(m_wanted.id.isEmpty()) << "no archive with a plain title";
        ASSERT_NO_FATAL_FAILURE(search(QLatin1Char('"') + m_wanted.title + QLatin1Char('"'), m_wanted.title));
        const QImage searched = shootWhen(QStringLiteral("search"), [&library](const QImage &screen) {
            return MainRoadScreen::changedShare(library, screen) > 0.02;
        });
        EXPECT_GT(MainRoadScreen::changedShare(library, searched), 0.02) << "the grid did not change with the search";

        // The archive's tab: its page asks for the page list.
        const QColor colour = MainRoadScreen::panelColour(m_wanted.id);
        ASSERT_NO_FATAL_FAILURE(openArchive(searched, m_wanted));
        m_archivePage = shoot(QStringLiteral("archive"));

        // The reader, from a page's thumbnail in the overview.
        const std::optional<QPoint> thumbnail = MainRoadScreen::findColour(m_archivePage, colour);
        ASSERT_TRUE(thumbnail.has_value()) << "no page of the archive is on its page";
        const qsizetype mark = logged();
        ASSERT_TRUE(m_input->click(*thumbnail)) << m_input->failure().toStdString();
        const QString pagePath = QStringLiteral("/api/archives/%1/page").arg(m_wanted.id);
        ASSERT_TRUE(waitForRequest([&](const Tools::FakeRequest &r) { return r.path == pagePath; }, mark))
            << "the reader never asked for a page";
        m_lastShot = shootWhen(QStringLiteral("reader"), [this, colour](const QImage &screen) {
            return MainRoadScreen::changedShare(m_archivePage, screen) > 0.05
                && MainRoadScreen::findColour(screen, colour).has_value();
        });
        EXPECT_GT(MainRoadScreen::changedShare(m_archivePage, m_lastShot), 0.05) << "the reader did not open";
        EXPECT_TRUE(MainRoadScreen::findColour(m_lastShot, colour).has_value())
            << "the reader shows no page of the archive";
    }

    // Closes the window as a window manager does; the program ends by itself, cleanly, having printed no
    // warning of the views on the way.
    void closeProgram()
    {
        if (X11WindowCloser::available())
            ASSERT_GE(X11WindowCloser::closeWindowsOf(m_run.processId()), 1) << "no window of the program found";
        else
            ::kill(pid_t(m_run.processId()), SIGTERM);
        ASSERT_TRUE(m_run.waitForExit(15s)) << "the program did not end after its window was closed";
        EXPECT_EQ(m_run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_run.exitCode(), 0);
        EXPECT_TRUE(m_run.warnings().isEmpty()) << m_run.warnings().join(QLatin1Char('\n')).toStdString();
    }

    std::unique_ptr<Tools::FakeLanraragiServer> m_server;
    std::unique_ptr<ProgramHome> m_home;
    ProgramRun m_run;
    std::unique_ptr<MainRoadInput> m_input;
    Tools::FakeArchive m_wanted;
    QImage m_archivePage;
    QImage m_lastShot;
    // The first word of the steps' pictures.
    QString m_road = QStringLiteral("MainRoad");
    int m_step = 0;
};

} // namespace Tavrel::Testing
