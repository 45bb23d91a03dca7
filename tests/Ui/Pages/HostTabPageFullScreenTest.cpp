#include "tests/Ui/Pages/HostTabPageFixture.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>

#include <vector>

namespace Tavrel::Testing {
namespace {

class HostTabPageFullScreenTest : public HostTabPageFixture
{
protected:
    // The page follows the pointer wherever it rests, also while the tab view moves under it: it rests in the
    // middle of the window unless a test moves it.
    void openAndParkPointer()
    {
        openHostPage();
        movePointer({window()->width() / 2.0, window()->height() / 2.0});
    }

    // The strip in view, as the page decides it and as the view draws it: the tab view in its place, no
    // overlay. Hidden: the tab view moved up by the strip, and the overlay over the page.
    void expectStrip(bool shown) const
    {
        EXPECT_EQ(page()->stripShown(), shown);
        EXPECT_EQ(isShown(QStringLiteral("SafeAreaOverlay")), !shown);
        const double top = shown ? 0.0 : -48.0;
        // The move is animated.
        EXPECT_TRUE(spinUntil([this, top] { return qFuzzyCompare(1.0 + item(QStringLiteral("TabViewControl"))->y(), 1.0 + top); },
                              std::chrono::seconds(3)))
            << "tab view at " << item(QStringLiteral("TabViewControl"))->y() << ", expected " << top;
    }

    // The window manager's way: the state changes, and the page learns of it from the window.
    void setWindowState(Qt::WindowState state) const
    {
        window()->setWindowState(state);
        // The platform confirms the change later; let it, as a window manager would.
        QTest::qWait(50);
        ASSERT_EQ(window()->windowState(), state);
    }

    void expectFullScreen(bool fullscreen) const
    {
        EXPECT_EQ(m_tabs->fullscreen(), fullscreen);
        EXPECT_EQ(m_tabs->windowed(), !fullscreen);
        EXPECT_EQ(isShown(QStringLiteral("EnterFullScreenButton")), !fullscreen);
        EXPECT_EQ(isShown(QStringLiteral("RestoreFullScreenButton")), fullscreen);
    }

    // A pointer move over the window at a position that may lie between pixels.
    void movePointer(QPointF position) const
    {
        QMouseEvent move(QEvent::MouseMove, position, window()->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(window(), &move);
    }
};

struct ToggleCase
{
    const char *name;
    Qt::WindowState before;
};

class HostTabPageToggleTest : public HostTabPageFullScreenTest, public ::testing::WithParamInterface<ToggleCase>
{
};

TEST_P(HostTabPageToggleTest, LeavingFullScreenReturnsToTheWindowStateOfBefore)
{
    openAndParkPointer();
    setWindowState(GetParam().before);
    expectFullScreen(false);
    expectStrip(true);

    // The strip's own button, pressed as the user presses it.
    click(QStringLiteral("EnterFullScreenButton"));
    ASSERT_TRUE(spinUntil([this] { return window()->windowState() == Qt::WindowFullScreen; }))
        << window()->windowState() << " " << m_tabs->fullscreen();
    EXPECT_EQ(page()->savedWindowState(), GetParam().before);
    expectFullScreen(true);
    expectStrip(false);

    // Out again through the other button, which shows at the top only once the strip is revealed.
    page()->tabViewPointerMoved(0);
    expectStrip(true);
    click(QStringLiteral("RestoreFullScreenButton"));
    ASSERT_TRUE(spinUntil([this] { return window()->windowState() == GetParam().before; }))
        << "window left in state " << window()->windowState();
    expectFullScreen(false);
    expectStrip(true);
    EXPECT_FALSE(page()->revealed()) << "a reveal belongs to the full screen it happened in";

    // The platform's request (the reader's double tap) takes the same way in and out.
    m_platform->requestToggleFullScreen();
    ASSERT_TRUE(spinUntil([this] { return window()->windowState() == Qt::WindowFullScreen; }));
    expectFullScreen(true);
    m_platform->requestToggleFullScreen();
    ASSERT_TRUE(spinUntil([this] { return window()->windowState() == GetParam().before; }));
    expectFullScreen(false);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowStates, HostTabPageToggleTest,
                         ::testing::Values(ToggleCase{"Normal", Qt::WindowNoState},
                                           ToggleCase{"Maximized", Qt::WindowMaximized}),
                         [](const ::testing::TestParamInfo<ToggleCase> &toggle) { return std::string(toggle.param.name); });

TEST_F(HostTabPageFullScreenTest, FollowsFullScreenSetByTheWindowManager)
{
    openAndParkPointer();
    setWindowState(Qt::WindowMaximized);

    // The window manager's own key: the page learns of it from the window alone.
    setWindowState(Qt::WindowFullScreen);
    expectFullScreen(true);
    expectStrip(false);

    setWindowState(Qt::WindowMaximized);
    expectFullScreen(false);
    expectStrip(true);

    // Into full screen by the window manager, out through our button: back to the window it was.
    setWindowState(Qt::WindowFullScreen);
    m_platform->requestToggleFullScreen();
    ASSERT_TRUE(spinUntil([this] { return !m_tabs->fullscreen(); }));
    EXPECT_EQ(window()->windowState(), Qt::WindowMaximized);
    expectStrip(true);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(HostTabPageFullScreenTest, PointerAtTheTopRevealsTheStripUntilItMovesLower)
{
    openAndParkPointer();
    // In a window the pointer decides nothing.
    page()->tabViewPointerMoved(0);
    EXPECT_FALSE(page()->revealed());
    EXPECT_TRUE(page()->stripShown());

    m_platform->requestToggleFullScreen();
    ASSERT_TRUE(spinUntil([this] { return window()->windowState() == Qt::WindowFullScreen; }));
    struct Move
    {
        double y;
        bool shown;
    };
    const std::vector<Move> moves = {{57, false},  {56.5, false}, {56, true},  {20, true},   {56, true},
                                     {56.5, false}, {300, false},  {56.01, false}, {0, true}, {1000, false}};
    for (const Move &move : moves) {
        page()->tabViewPointerMoved(move.y);
        EXPECT_EQ(page()->stripShown(), move.shown) << "at y " << move.y;
        EXPECT_EQ(page()->revealed(), move.shown) << "at y " << move.y;
        EXPECT_EQ(page()->tabViewTopMargin(), move.shown ? 0.0 : -48.0) << "at y " << move.y;
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(HostTabPageFullScreenTest, RealPointerOverTheTabViewRevealsAndHides)
{
    openAndParkPointer();
    const double x = window()->width() / 2.0;
    // A pointer resting near the top (10, where the strip's buttons are) while the strip slides away: the tab
    // view moves under it, the pointer does not, and it rests 58 below the hidden strip's top.
    movePointer({x, 10});
    m_platform->requestToggleFullScreen();
    ASSERT_TRUE(spinUntil([this] { return window()->windowState() == Qt::WindowFullScreen; }));
    expectStrip(false);
    EXPECT_FALSE(page()->revealed());

    // The hidden strip lies 48 above the window: window y 8.5 is y 56.5 over the tab view, 8 is 56.
    movePointer({x, 200});
    movePointer({x, 8.5});
    EXPECT_FALSE(page()->revealed());
    movePointer({x, 8});
    EXPECT_TRUE(page()->revealed());
    expectStrip(true);

    // Revealed, the tab view is back in place: the same 56 is now measured from the window's top.
    movePointer({x, 56});
    EXPECT_TRUE(page()->revealed());
    movePointer({x, 56.5});
    EXPECT_FALSE(page()->revealed());
    expectStrip(false);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
