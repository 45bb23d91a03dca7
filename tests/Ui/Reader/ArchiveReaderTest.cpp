/*
 * Runs an ArchiveReader in the fixture's window and checks what each action leaves behind: the
 * spread index, the opacity of the reader's layers, the signals sent and the state of the view
 * model. A typical test opens the reader at a page, acts by key, click or direct call, waits until
 * no turn is running and then compares. Several tests end by requiring that no QML warning was
 * recorded. ManualDelays swaps the timer behind the re-decodes for a queue that the test fires
 * itself. The choice of random archives is a plain function and is tested without a window.
 */
#include "Shared/Services/PlatformService.h"
#include "tests/Ui/Reader/ReaderFixture.h"

#include <QSignalSpy>

#include <stdexcept>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Main::Archive;
using Ui::Views::Tabs::Content::ArchiveReader;

TEST_F(ReaderFixture, OpensAtThePagesSpreadAndTurnsWithTheKeys)
{
    // A spy records only what is sent after it exists, so it has to stand before open(3). Opening
    // must announce immersive mode exactly once, with true.
    QSignalSpy immersive(Shared::Services::Service::resolve<Shared::Services::PlatformService>().get(),
                         &Shared::Services::PlatformService::immersiveModeChanged);
    open(3);
    EXPECT_EQ(index(), 3);
    ASSERT_EQ(immersive.count(), 1);
    EXPECT_TRUE(immersive.at(0).at(0).toBool());
    EXPECT_EQ(item(QStringLiteral("ScrollViewer"))->opacity(), 1);
    EXPECT_EQ(item(QStringLiteral("ReaderBackground"))->opacity(), 1);

    struct Step
    {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The index and the count of pages read after the step, not the change it makes. Each row
        // therefore builds on the one before it, and the rows can't be reordered.
        int index;
        int advanced;
    };
    // Starting at 3 with nothing read, right gives 4 and 1, and left gives 3 and 0: a turn back
    // takes its page off the count again. Shift right goes from 4 to 5 and counts like a plain
    // turn.
    const std::vector<Step> steps{
        {"right", Qt::Key_Right, Qt::NoModifier, 4, 1},
        {"left", Qt::Key_Left, Qt::NoModifier, 3, 0},
        {"D", Qt::Key_D, Qt::NoModifier, 4, 1},
        // Shortcuts own Control: no turn.
        {"control right", Qt::Key_Right, Qt::ControlModifier, 4, 1},
        {"shift right", Qt::Key_Right, Qt::ShiftModifier, 5, 2},
        // The last spread: nothing to turn to, and nothing read.
        {"right on the last spread", Qt::Key_Right, Qt::NoModifier, 5, 2},
        {"A", Qt::Key_A, Qt::NoModifier, 4, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        press(step.key, step.modifiers);
        EXPECT_EQ(index(), step.index);
        EXPECT_EQ(m_viewModel->pagesAdvanced, step.advanced);
    }
    // The last step left index 4, and the counter starts at one: 4 + 1 = 5 of the 6 spreads.
    EXPECT_EQ(item(QStringLiteral("ReaderPageCounter"))->property("text").toString(), QStringLiteral("5/6"));

    // Right to left: the right arrow goes back, the left one forward.
    m_viewModel->setReadRtl(true);
    // Changing the reading direction rebuilds the spreads, so the index is read only once that has
    // finished.
    ASSERT_TRUE(waitSettled());
    const int before = index();
    press(Qt::Key_Right);
    EXPECT_EQ(index(), before - 1);
    press(Qt::Key_Left);
    EXPECT_EQ(index(), before);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderFixture, APageOutsideTheSpreadsLeavesTheReaderClosed)
{
    // Pages run from 0 to 5, so 6 is the first one that no spread holds. The task must end
    // normally and give up its busy flag on this early way out too, or no later open would be
    // taken.
    runTask(m_reader->openReaderAsync(pageCount));
    EXPECT_FALSE(m_reader->readerShown());
    EXPECT_FALSE(m_reader->readerBusy());
    EXPECT_EQ(item(QStringLiteral("ScrollViewer"))->opacity(), 0);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderFixture, TheOpenReaderIsDrawn)
{
    open(0);
    // The decode ends some time after open() returns. The left image is looked up anew on each try
    // and may still be null.
    ASSERT_TRUE(MainWindowHarness::waitFor([this] {
        QQuickItem *left = pagedImage()->leftImage();
        return left && left->property("decodedWidth").toInt() > 0;
    })) << "the page was not decoded";
    // The page is fitted into the window whole: the height decides for a portrait page in a landscape window.
    const QSizeF natural(item(QStringLiteral("ReaderControl"))->implicitWidth(),
                         item(QStringLiteral("ReaderControl"))->implicitHeight());
    ASSERT_GT(natural.width(), 0);
    // Pages of 60 × 90 have a ratio of about 0.67, well under 600 / 400 = 1.5. If this failed, the
    // width would set the zoom and the next check would compare with the wrong side.
    ASSERT_LT(natural.width() / natural.height(), 600.0 / 400.0);
    EXPECT_DOUBLE_EQ(m_viewModel->zoomFactor(), 400 / natural.height());
    EXPECT_NEAR(item(QStringLiteral("ReaderTransform"))->implicitHeight(), 400, 1);
    // New pages are decoded at the height they stand at, not at their pixel size.
    EXPECT_EQ(pagedImage()->decodeHeight(), 400);

    const QString path = QDir(testHome()).filePath(QStringLiteral("reader.png"));
    // The screenshot is taken again on each try, because a decoded page may not have reached a
    // frame yet.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return saveScreenshot(m_harness->window(), path) && looksDrawn(path); }))
        << "the reader shows nothing";
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderFixture, ClosingSavesTheReadingDataAndTellsTheTab)
{
    // The bookmark has to exist before the close, which then moves its progress from 0 to the page
    // reached, 2.
    bookmark(0);
    open(0);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    ASSERT_EQ(index(), 2);
    // Both spies are made after the opening, so its own switch to immersive mode isn't counted and
    // the close alone accounts for the single signal.
    QSignalSpy closed(m_reader.get(), &ArchiveReader::readerClosed);
    QSignalSpy immersive(Shared::Services::Service::resolve<Shared::Services::PlatformService>().get(),
                         &Shared::Services::PlatformService::immersiveModeChanged);
    press(Qt::Key_Escape);
    // press() returns once no turn or transition is running. The closed signal is waited for
    // separately, so the test doesn't depend on which comes first.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return closed.count() == 1; }));
    EXPECT_FALSE(m_reader->readerShown());
    EXPECT_TRUE(m_viewModel->controlsEnabled());
    EXPECT_EQ(m_viewModel->bookmarkProgress(), 2);
    // Two turns forward were counted, and the close sets the count back for the next reading.
    EXPECT_EQ(m_viewModel->pagesAdvanced, 0);
    ASSERT_EQ(immersive.count(), 1);
    EXPECT_FALSE(immersive.at(0).at(0).toBool());
    EXPECT_EQ(item(QStringLiteral("ScrollViewer"))->opacity(), 0);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderFixture, ASecondOpenOrCloseWhileOneRunsIsIgnored)
{
    // The task starts running at the call and is busy before anyone awaits it. That lets the next
    // two calls arrive in the middle of the opening.
    auto first = m_reader->openReaderAsync(1);
    EXPECT_TRUE(m_reader->readerBusy());
    // Both calls must finish without doing anything. If the open were queued instead of dropped,
    // the index would end at 4; if the close were, the reader would be hidden.
    runTask(m_reader->openReaderAsync(4));
    runTask(m_reader->closeReaderAsync());
    runTask(std::move(first));
    EXPECT_TRUE(m_reader->readerShown());
    EXPECT_EQ(index(), 1);
    EXPECT_FALSE(m_reader->readerBusy());
}

TEST_F(ReaderFixture, GuardsAreReleasedWhenATransitionThrows)
{
    int throws = 0;
    // The hook holds the counter by reference, so the test arms it by setting it to 1. The next
    // call throws and leaves 0, and later calls only count further down until it is set again.
    m_reader->setTurnHook([&throws] {
        if (throws-- > 0)
            throw std::runtime_error("injected");
    });
    throws = 1;
    EXPECT_THROW(runTask(m_reader->openReaderAsync(0)), std::runtime_error);
    EXPECT_FALSE(m_reader->readerBusy());
    // Opening for real shows that the failed attempt left no guard behind: a busy flag still set
    // would make this call do nothing, and the checks in open() would fail.
    open(0);

    throws = 1;
    EXPECT_THROW(runTask(m_reader->nextPage(false)), std::runtime_error);
    EXPECT_TRUE(settled());
    // The reader still turns.
    press(Qt::Key_Right);
    // Left open on purpose: this holds whether or not the failed turn had already moved the index.
    // The turn after it is then checked exactly, from the index reached here.
    EXPECT_GE(index(), 1);
    const int reached = index();
    press(Qt::Key_Right);
    EXPECT_EQ(index(), reached + 1);

    // A rebuild that fails while it shows the spread again.
    throws = 1;
    EXPECT_THROW(runTask(m_reader->rebuildReader()), std::runtime_error);
    EXPECT_TRUE(settled());
    runTask(m_reader->closeReaderAsync());
    EXPECT_FALSE(m_reader->readerShown());
    EXPECT_FALSE(m_reader->readerBusy());
}

TEST_F(ReaderFixture, TwoPagesAndRightToLeftRebuildAndReopenAtTheSpreadOfThePage)
{
    open(3);
    ASSERT_EQ(shownPage(), 3);
    // Both rebuilds at once: the second waits for the first instead of running into it.
    m_viewModel->setTwoPages(true);
    m_viewModel->setReadRtl(true);
    // A count under six shows that pages have been paired, and content shows that a spread is on
    // screen again. Being settled alone could also be true before the first rebuild has begun.
    ASSERT_TRUE(MainWindowHarness::waitFor([this] {
        return settled() && m_viewModel->archiveImagesReader()->count() < pageCount && m_viewModel->readerContent();
    }));
    // Let a second rebuild that is still queued finish too.
    ASSERT_TRUE(MainWindowHarness::waitFor([this] { return settled() && m_viewModel->readerContent().has_value(); }));
    const auto &spreads = m_viewModel->archiveImagesReader()->items();
    // The position is looked up instead of written down, since it depends on how the pages were
    // paired and in which direction they are read.
    const int expected = ArchiveReader::spreadIndexFor(spreads, 3);
    ASSERT_GE(expected, 0);
    EXPECT_EQ(index(), expected);
    // A pair is known by one page number only, which may be that of page 3's neighbour. For a
    // single page the number must match.
    EXPECT_TRUE(spreads.at(index()).twoPages || spreads.at(index()).page == 3);
    EXPECT_TRUE(m_reader->readerShown());
    EXPECT_EQ(item(QStringLiteral("ScrollViewer"))->opacity(), 1);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderFixture, ARebuildWithFewerSpreadsShowsTheLastOne)
{
    open(5);
    // The page list shrank: nothing at or after page 5 any more.
    auto *pages = m_viewModel->archiveImages();
    // Taken off the end, so pages 0, 1 and 2 remain. As single pages they make three spreads, and
    // the old index 5 has to come down to the last one, 2.
    while (pages->count() > 3)
        pages->removeAt(pages->count() - 1);
    runTask(m_reader->rebuildReader());
    ASSERT_EQ(m_viewModel->archiveImagesReader()->count(), 3);
    EXPECT_EQ(index(), 2);
    EXPECT_EQ(shownPage(), 2);
    EXPECT_EQ(item(QStringLiteral("ScrollViewer"))->opacity(), 1);
    EXPECT_FALSE(m_reader->readerBusy());
}

TEST_F(ReaderFixture, ARebuildWithTheReaderClosedOnlyRebuilds)
{
    // Six single pages become fewer spreads once paired. The rebuild awaited next must do that
    // work without showing the reader or touching its opacity.
    m_viewModel->setTwoPages(true);
    runTask(m_reader->rebuildReader());
    EXPECT_FALSE(m_reader->readerShown());
    EXPECT_LT(m_viewModel->archiveImagesReader()->count(), pageCount);
    EXPECT_EQ(item(QStringLiteral("ScrollViewer"))->opacity(), 0);
}

TEST_F(ReaderFixture, TapsAtTheEdgesTurnAndDoubleTapsInTheMiddleToggleFullScreen)
{
    open(2);
    const double w = item(QStringLiteral("ScrollViewer"))->width();
    struct Case
    {
        double x;
        bool handled;
        int index;
    };
    // For a width of 600 the edges are 100 wide and their inner border is not part of them: x =
    // 100 does nothing, 99 turns back from 2 to 1, 300 does nothing and 501 turns forward to 2
    // again.
    const std::vector<Case> cases{{w / 6, false, 2}, {w / 6 - 1, true, 1}, {w / 2, false, 1}, {w - w / 6 + 1, true, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        // The return value tells at once whether the tap was used, while the turn it starts runs
        // on. The index is therefore read only after the wait.
        EXPECT_EQ(m_reader->released(c.x, Qt::LeftButton), c.handled);
        ASSERT_TRUE(waitSettled());
        EXPECT_EQ(index(), c.index);
    }
    QSignalSpy toggles(Shared::Services::Service::resolve<Shared::Services::PlatformService>().get(),
                       &Shared::Services::PlatformService::toggleFullScreenModeRequested);
    // The border at one sixth doesn't count as the middle either, so a double tap there is
    // refused. The single signal counted below comes from the tap at half the width.
    EXPECT_FALSE(m_reader->doubleTapped(w / 6));
    EXPECT_TRUE(m_reader->doubleTapped(w / 2));
    EXPECT_EQ(toggles.count(), 1);

    // A real click in the left sixth of the window turns back too.
    QTest::mouseClick(m_harness->window(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 200));
    ASSERT_TRUE(waitSettled());
    EXPECT_EQ(index(), 1);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderFixture, ControlWheelZoomsAndTheSpreadIsDecodedAgainAtItsNewHeight)
{
    open(0);
    const double fitted = m_viewModel->zoomFactor();
    QSignalSpy redecoded(m_reader.get(), &ArchiveReader::redecoded);
    // One notch of 120 adds 12 to the zoom value, 100 to 112, and the factor grows from the fitted
    // one: 400 × 1.12 = 448 high.
    EXPECT_TRUE(m_reader->wheel(120, Qt::ControlModifier, Qt::NoButton));
    EXPECT_EQ(m_viewModel->zoomValue(), 112);
    EXPECT_DOUBLE_EQ(m_viewModel->zoomFactor(), fitted * 1.12);
    // The zoom itself applies at once, but the decode at the new height follows after a delay.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !redecoded.isEmpty(); }));
    // The zoomed spread stands 1.12 times the window's height.
    EXPECT_EQ(redecoded.last().at(0).toInt(), 448);
    EXPECT_EQ(pagedImage()->decodeHeight(), 448);
    EXPECT_EQ(pagedImage()->leftImage()->property("decodePixelHeight").toInt(), 448);
    // Down twice: back to the bottom of the range, not below it.
    m_reader->wheel(-120, Qt::ControlModifier, Qt::NoButton);
    // The first notch down takes 112 to 100. The second would give 88 and is held at 100.
    m_reader->wheel(-120, Qt::ControlModifier, Qt::NoButton);
    EXPECT_EQ(m_viewModel->zoomValue(), 100);
}

TEST(ArchiveReaderRandom, DrawsFromEveryArchiveButTheOneShown)
{
    auto archive = [](const char *id, bool isNew) {
        Archive a;
        a.arcid = QString::fromLatin1(id);
        a.isnew = isNew;
        return a;
    };
    QHash<QString, Archive> index;
    for (const Archive &a : {archive("a", true), archive("b", false), archive("c", true)})
        index.insert(a.arcid, a);
    struct Case
    {
        const char *current;
        bool newOnly;
        QStringList expected;
    };
    // "b" is not new, so asking for new ones from "a" leaves only "c". "z" is not in the library:
    // nothing is left out and all three remain.
    const std::vector<Case> cases{
        {"a", false, {QStringLiteral("b"), QStringLiteral("c")}},
        {"c", false, {QStringLiteral("a"), QStringLiteral("b")}},
        {"a", true, {QStringLiteral("c")}},
        {"b", true, {QStringLiteral("a"), QStringLiteral("c")}},
        {"z", false, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current);
        QStringList ids;
        for (const Archive &a : ArchiveReader::randomCandidates(index, QString::fromLatin1(c.current), c.newOnly))
            ids << a.arcid;
        // A QHash gives its entries in no fixed order, so the ids are sorted before they are
        // compared.
        ids.sort();
        EXPECT_EQ(ids, c.expected);
    }
    // A library of one archive has nothing to switch to.
    QHash<QString, Archive> single{{QStringLiteral("a"), archive("a", true)}};
    EXPECT_TRUE(ArchiveReader::randomCandidates(single, QStringLiteral("a"), false).isEmpty());
}

// The re-decode's delay driven by the test: it fires when the test says.
class ManualDelays : public ReaderFixture
{
protected:
    ArchiveReader::DelayStarter delayStarter() override
    {
        // The delay's length is dropped: the token and the callback just wait in m_pending. SetUp
        // asks for this starter when it builds the reader, so every re-decode of the test passes
        // through here.
        return [this](std::chrono::milliseconds, Shared::Http::CancellationToken token, std::function<void()> elapsed) {
            m_pending.append({std::move(token), std::move(elapsed)});
        };
    }

    void fireAll()
    {
        // The queue is emptied before anything runs. A callback that starts a new delay then adds
        // to the fresh list, not to the one being walked, and waits for the next fireAll().
        const auto pending = std::exchange(m_pending, {});
        for (const auto &[token, elapsed] : pending) {
            if (!token.isCancelled())
                elapsed();
        }
        // Two rounds, so that work queued during the first gets its turn as well.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QList<std::pair<Shared::Http::CancellationToken, std::function<void()>>> m_pending;
};

TEST_F(ManualDelays, APendingReDecodeRunsOnlyWhileTheContentLives)
{
    open(0);
    // Fires whatever the opening left waiting before the spy exists, so the first signal it sees
    // belongs to the zoom.
    fireAll();
    QSignalSpy redecoded(m_reader.get(), &ArchiveReader::redecoded);

    m_reader->wheel(120, Qt::ControlModifier, Qt::NoButton);
    ASSERT_FALSE(m_pending.isEmpty());
    fireAll();
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !redecoded.isEmpty(); }));
    const int decoded = pagedImage()->decodeHeight();

    // The tab closes with a re-decode pending: it never runs.
    m_reader->wheel(120, Qt::ControlModifier, Qt::NoButton);
    // Without a waiting delay the rest of the test would pass without proving anything.
    ASSERT_FALSE(m_pending.isEmpty());
    // TearDown calls this once more, so the reader has to bear it twice.
    m_reader->removeEvent();
    redecoded.clear();
    fireAll();
    // The condition is never true, so this simply handles events for 100 ms and gives a late
    // decode the chance to show itself.
    MainWindowHarness::waitFor([] { return false; }, 100);
    EXPECT_TRUE(redecoded.isEmpty());
    EXPECT_EQ(pagedImage()->decodeHeight(), decoded);
}

} // namespace
} // namespace Tavrel::Testing

namespace Tavrel::Testing {
namespace {

TEST_F(ReaderFixture, PageFadesFollowBothAnimationSettings)
{
    open(0);
    Ui::Views::Items::ReaderImage *image = pagedImage();
    QQuickItem *root = image->imagesRoot();
    ASSERT_NE(root, nullptr);
    struct Case
    {
        bool readerAnimations;
        bool pageChangeAnimation;
        // The spread after the first fade-out since the reader opened (which hides at once when it fades at all).
        qreal hidden;
    };
    // Both settings must be on for a fade. With either one off the fade-out leaves the opacity at
    // 1.
    const std::vector<Case> cases{{true, true, 0}, {true, false, 1}, {false, true, 1}, {false, false, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.readerAnimations << " " << c.pageChangeAnimation);
        m_settings->setReaderAnimations(c.readerAnimations);
        m_settings->setPageChangeAnimation(c.pageChangeAnimation);
        root->setOpacity(1);
        // Makes a fade-out jump straight to 0 instead of running its course, so the opacity can be
        // compared as soon as the task ends.
        image->setSkipFadeOut(true);
        runTask(image->fadeOutPage());
        EXPECT_EQ(root->opacity(), c.hidden);
        // Without a fade the spread is shown at once, also one an earlier fade left hidden.
        root->setOpacity(0);
        image->fadeInPage();
        // With both settings on, the fade-in is still running here and its opacity is somewhere in
        // between, so that case is not checked.
        if (!c.readerAnimations || !c.pageChangeAnimation) {
            EXPECT_EQ(root->opacity(), 1);
        }
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
