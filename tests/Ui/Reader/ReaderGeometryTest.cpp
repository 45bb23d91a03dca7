/*
 * Checks the calculations behind the reader with plain values and no window: measuring and
 * arranging a transformed child, fitting and sizing pages, and deciding what a tap, a wheel notch
 * or a key press leads to. Where a test has many cases, it lists inputs and expected results in a
 * local table and loops over it with SCOPED_TRACE, so that a failure names its row. The wheel and
 * key tests share ReaderScroll, from which both decide whether the view stands at an end. No state
 * passes between tests; within the strip test one remembered width is carried by the caller from
 * call to call.
 */
#include "Ui/Views/Controls/LayoutTransformGeometry.h"
#include "Ui/Views/Items/ReaderPageSizes.h"
#include "Ui/Views/Tabs/Content/ReaderFit.h"
#include "Ui/Views/Tabs/Content/ReaderKeys.h"
#include "Ui/Views/Tabs/Content/ReaderTapZones.h"
#include "Ui/Views/Tabs/Content/ReaderWheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Ui::Views::Controls::LayoutTransformGeometry;
using Ui::Views::Items::ReaderPageSizes;
using Ui::Views::Tabs::Content::ReaderFit;
using Ui::Views::Tabs::Content::ReaderKeys;
using Ui::Views::Tabs::Content::ReaderScroll;
using Ui::Views::Tabs::Content::ReaderTapZones;
using Ui::Views::Tabs::Content::ReaderWheel;

constexpr double inf = std::numeric_limits<double>::infinity();

// Added to failure messages to make sizes readable. std::to_string writes six decimals, so smaller
// differences look equal here, and an unlimited side reads as inf.
std::string text(QSizeF s)
{
    return std::to_string(s.width()) + " x " + std::to_string(s.height());
}

TEST(LayoutTransformGeometry, ScaleTwoMeasuresAndCentresItsChild)
{
    const auto scale2 = LayoutTransformGeometry::scale(2, 2);
    const QSizeF child(100, 50);
    // Measured in a scroller: the child gets infinite room and the control asks for its scaled size.
    const QSizeF room = scale2.largestTransformedSize({inf, inf});
    EXPECT_TRUE(std::isinf(room.width()) && std::isinf(room.height())) << text(room);
    // 100 x 50 scaled by 2 on both axes asks for 200 x 100.
    EXPECT_EQ(scale2.desiredSize(child), QSizeF(200, 100));

    struct Case
    {
        QSizeF finalSize;
        // The size is the child's own, before scaling, while the position is in the control's
        // coordinates. A negative corner therefore means that the scaled child overhangs the area.
        QRectF childRect;
    };
    // In the second row the scaled box is 200 x 100 in an area of 100 x 60, so its corner lies at
    // (100 - 200) / 2 = -50 and (60 - 100) / 2 = -20.
    const std::vector<Case> cases{
        // Room to spare: the child is given half of it, and scaled it covers all of it.
        {{300, 200}, {0, 0, 150, 100}},
        // Too little room: the child keeps its desired size and its scaled box is centred on the area.
        {{100, 60}, {-50, -20, 100, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(text(c.finalSize));
        const QRectF rect = scale2.arrange(c.finalSize, child);
        EXPECT_EQ(rect, c.childRect);
        // The drawn box is rebuilt by transforming a rectangle at the origin and then moving it to
        // the arranged corner. For the area of 100 x 60 that is 200 x 100 moved to (-50, -20),
        // with its centre at (50, 30).
        const QRectF drawn = scale2.bounds(QRectF(QPointF(), rect.size())).translated(rect.topLeft());
        EXPECT_DOUBLE_EQ(drawn.center().x(), c.finalSize.width() / 2);
        EXPECT_DOUBLE_EQ(drawn.center().y(), c.finalSize.height() / 2);
    }
}

TEST(LayoutTransformGeometry, LargestTransformedSizeAtTheEdges)
{
    struct Case
    {
        const char *what;
        LayoutTransformGeometry matrix;
        QSizeF available;
        // Given in the child's coordinates, before the transform: a height of 80 under a scale of
        // 2 leaves 40. After a quarter turn the child's width runs along the available height, so
        // 300 x 200 becomes 200 x 300.
        QSizeF expected;
    };
    const std::vector<Case> cases{
        // An infinite side stays unbounded for a scale; the other side is limited.
        {"infinite width", LayoutTransformGeometry::scale(2, 2), {inf, 80}, {inf, 40}},
        {"infinite height", LayoutTransformGeometry::scale(2, 4), {80, inf}, {40, inf}},
        {"infinite width, turned", LayoutTransformGeometry::rotation(90), {inf, 80}, {80, inf}},
        // A general rotation takes an infinite width as the height before anything else.
        {"infinite width, 30 degrees", LayoutTransformGeometry::rotation(30), {inf, 80},
         LayoutTransformGeometry::rotation(30).largestTransformedSize({80, 80})},
        {"zero width", LayoutTransformGeometry::scale(2, 2), {0, 80}, {0, 80}},
        // A collapsed matrix leaves no room at all.
        {"zero scale", LayoutTransformGeometry::scale(0, 2), {300, 200}, {0, 0}},
        {"identity", {}, {300, 200}, {300, 200}},
        // A quarter turn swaps what the width and the height limit.
        {"quarter turn", LayoutTransformGeometry::rotation(90), {300, 200}, {200, 300}},
        {"three quarters", LayoutTransformGeometry::rotation(270), {300, 120}, {120, 300}},
        {"half turn", LayoutTransformGeometry::rotation(180), {300, 200}, {300, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QSizeF got = c.matrix.largestTransformedSize(c.available);
        // EXPECT_DOUBLE_EQ accepts the tiny rounding left by a rotation's sine and cosine, and it
        // treats two infinities of the same sign as equal, which the unlimited rows need.
        EXPECT_DOUBLE_EQ(got.width(), c.expected.width()) << text(got);
        EXPECT_DOUBLE_EQ(got.height(), c.expected.height()) << text(got);
    }
}

TEST(LayoutTransformGeometry, ACollapsedMatrixAsksForNothingAndARotationForItsSwappedBox)
{
    const auto zero = LayoutTransformGeometry::scale(0, 0);
    EXPECT_EQ(zero.largestTransformedSize({300, 200}), QSizeF(0, 0));
    EXPECT_EQ(zero.desiredSize({100, 50}), QSizeF(0, 0));

    const auto quarter = LayoutTransformGeometry::rotation(90);
    // The swapped size of 50 x 100 is exactly the room handed to arrange below, so the child fits
    // without overhang.
    EXPECT_EQ(quarter.desiredSize({100, 50}), QSizeF(50, 100));
    // Turned, the child stands in the middle of its room.
    const QRectF rect = quarter.arrange({50, 100}, {100, 50});
    const QRectF drawn = quarter.bounds(QRectF(QPointF(), rect.size())).translated(rect.topLeft());
    // The arranged rectangle keeps the unturned size; the swap to 50 x 100 appears once the
    // transform is applied.
    EXPECT_EQ(rect.size(), QSizeF(100, 50));
    EXPECT_DOUBLE_EQ(drawn.width(), 50);
    EXPECT_DOUBLE_EQ(drawn.height(), 100);

    // A general rotation still fits the room it was measured for.
    const auto turned = LayoutTransformGeometry::rotation(30);
    const QSizeF room = turned.largestTransformedSize({300, 200});
    // The outer box of a turned rectangle is width * cos 30 + height * sin 30 wide, so both sides
    // of the result use up room in each direction. That box has to stay within the 300 x 200 on
    // offer.
    const QRectF box = turned.bounds({QPointF(), room});
    // The margin of 1e-9 absorbs rounding in the sine and cosine.
    EXPECT_LE(box.width(), 300 + 1e-9);
    EXPECT_LE(box.height(), 200 + 1e-9);
    // Without these two checks an answer of 0 x 0 would satisfy the limits above.
    EXPECT_GT(room.width(), 0);
    EXPECT_GT(room.height(), 0);
}

TEST(LayoutTransformGeometry, SmallerComparesEitherSideAndNotNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One smaller side is enough: here the width alone differs, in the next line the height alone.
    EXPECT_TRUE(LayoutTransformGeometry::isSmaller({1, 5}, {2, 5}));
    EXPECT_TRUE(LayoutTransformGeometry::isSmaller({5, 1}, {5, 2}));
    EXPECT_FALSE(LayoutTransformGeometry::isSmaller({5, 5}, {5, 5}));
    // Ordered comparisons with NaN are false, so a size that was never computed does not count as
    // smaller.
    EXPECT_FALSE(LayoutTransformGeometry::isSmaller({nan, nan}, {5, 5}));
}

TEST(ReaderFit, ZoomFactorByFitMode)
{
    struct Case
    {
        const char *what;
        // The braces below set, in order, the strip flag, fit to width, the percentage that limits
        // fit to width, and the zoom percentage.
        ReaderFit::Mode mode;
        QSizeF content;
        QSizeF viewport;
        double factor;
    };
    const QSizeF page(1000, 1500);
    const QSizeF viewport(800, 600);
    // The sides allow 800 / 1000 = 0.8 and 600 / 1500 = 0.4. The whole page takes the smaller, and
    // a zoom of 150 turns that 0.4 into 0.6. Fit to width takes 0.8 unless the limit of 50 percent
    // holds it at 0.5. A spread without width gives 0 instead of a division by zero.
    const std::vector<Case> cases{
        {"whole page: the height decides", {false, false, 100, 100}, page, viewport, 0.4},
        {"fit to width", {false, true, 100, 100}, page, viewport, 0.8},
        {"fit to width, limited to half", {false, true, 50, 100}, page, viewport, 0.5},
        {"zoomed to 150 percent", {false, false, 100, 150}, page, viewport, 0.6},
        {"empty spread", {false, false, 100, 100}, {0, 1500}, viewport, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Passed by reference and set to 0 for each row, so a write by one of these modes would
        // show in the check below.
        double base = 0;
        EXPECT_DOUBLE_EQ(ReaderFit::zoomFactor(c.mode, c.content, c.viewport, base), c.factor);
        EXPECT_EQ(base, 0) << "only the strip remembers its width";
    }
}

TEST(ReaderFit, TheStripKeepsItsFirstWidth)
{
    const ReaderFit::Mode strip{true, false, 100, 100};
    // 0 means that no width is remembered yet. Both calls must use this same variable: the first
    // fills it in and the second depends on it.
    double base = 0;
    // The width alone decides for a strip, 800 / 1000 = 0.8; fitting the height as well would give
    // 600 / 30000 = 0.02.
    EXPECT_DOUBLE_EQ(ReaderFit::zoomFactor(strip, {1000, 30000}, {800, 600}, base), 0.8);
    EXPECT_EQ(base, 1000);
    // Another archive's wider strip is still scaled against the first width.
    EXPECT_DOUBLE_EQ(ReaderFit::zoomFactor(strip, {2000, 30000}, {500, 600}, base), 0.5);
    // The 0.5 above is 500 / 1000. Measured against its own width of 2000 the strip would get
    // 0.25.
    EXPECT_EQ(base, 1000);
}

TEST(ReaderFit, OffsetFollowsTheZoomAndDecodeSizesRoundToEven)
{
    // The offset grows by the new factor over the old, 300 * 1.0 / 0.5 = 600, which keeps the same
    // part of the page in view. The next line is the way back.
    EXPECT_DOUBLE_EQ(ReaderFit::keptOffset(300, 0.5, 1.0), 600);
    EXPECT_DOUBLE_EQ(ReaderFit::keptOffset(600, 1.0, 0.5), 300);
    // An empty viewport gave a factor of 0: the offset stays finite.
    EXPECT_DOUBLE_EQ(ReaderFit::keptOffset(300, 0, 1.0), 300);

    // Exact halves go to the even neighbour, so 1499.5 and 1500.5 both give 1500, while 1500.6
    // goes to the nearer 1501. A negative extent ends at 0.
    const std::vector<std::pair<double, int>> sizes{{1499.5, 1500}, {1500.5, 1500}, {1500.4, 1500}, {1500.6, 1501},
                                                    {0, 0}, {-3, 0}};
    for (const auto &[extent, size] : sizes)
        EXPECT_EQ(ReaderFit::decodeSize(extent), size) << extent;
}

TEST(ReaderPageSizes, PagesStandAtTheTallerHeight)
{
    struct Case
    {
        const char *what;
        QSize left;
        bool hasLeft;
        QSize right;
        bool hasRight;
        // 0 means that no strip height is set and the pages' own heights decide.
        double stripHeight;
        ReaderPageSizes::Sizes expected;
    };
    // The shorter page is scaled up in proportion: 1000 * 1500 / 1400 = 1071.4, rounded to 1071. A
    // strip height takes the place of the taller page, 1000 * 2000 / 1500 = 1333.3, giving 1333.
    // An unknown size stays 0 x 0 rather than being divided by its height.
    const std::vector<Case> cases{
        {"two pages", {1000, 1400}, true, {900, 1500}, true, 0, {{1071, 1500}, {900, 1500}}},
        {"a strip page", {1000, 1500}, true, {}, false, 2000, {{1333, 2000}, {0, 0}}},
        {"a single page", {1000, 1400}, true, {}, false, 0, {{1000, 1400}, {0, 0}}},
        {"an unknown size", {0, 0}, true, {}, false, 0, {{0, 0}, {0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReaderPageSizes::sizes(c.left, c.hasLeft, c.right, c.hasRight, c.stripHeight), c.expected);
    }
}

TEST(ReaderTapZones, EdgesTurnAndTheMiddleTogglesFullScreen)
{
    // At this width the left zone ends at 100 and the right one starts at 500; the rows stand just
    // inside these limits and exactly on them.
    const double w = 600;
    using A = ReaderTapZones::Action;
    struct Case
    {
        double x;
        Qt::MouseButton button;
        // Holds the action chosen by position, then the one that belongs to the button itself,
        // then whether the release is taken.
        ReaderTapZones::Result expected;
    };
    // At x 20 the middle button opens the overlay although the point lies in the left zone, so a
    // button's own action goes before the position.
    const std::vector<Case> cases{
        {99, Qt::LeftButton, {A::PrevPage, A::None, true}},
        // Exactly on the boundary: no action, and the release is not taken.
        {100, Qt::LeftButton, {A::None, A::None, false}},
        {300, Qt::LeftButton, {A::None, A::None, false}},
        {500, Qt::LeftButton, {A::None, A::None, false}},
        {501, Qt::RightButton, {A::NextPage, A::None, true}},
        {300, Qt::MiddleButton, {A::None, A::OpenOverlay, true}},
        {20, Qt::MiddleButton, {A::None, A::OpenOverlay, true}},
        {300, Qt::BackButton, {A::None, A::FocusPrevPage, true}},
        {300, Qt::ForwardButton, {A::None, A::FocusNextPage, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " button " << int(c.button));
        // The first flag says that the pointer is a mouse, the second that there is a map to open.
        EXPECT_EQ(ReaderTapZones::released(c.x, w, c.button, true, true), c.expected);
    }
    // Without the map the middle button does nothing; touch has no buttons of its own.
    EXPECT_EQ(ReaderTapZones::released(300, w, Qt::MiddleButton, true, false), ReaderTapZones::Result{});
    EXPECT_EQ(ReaderTapZones::released(300, w, Qt::BackButton, false, true), ReaderTapZones::Result{});
    EXPECT_EQ(ReaderTapZones::released(50, w, Qt::LeftButton, false, true),
              (ReaderTapZones::Result{A::PrevPage, A::None, true}));

    // These limits are exclusive too, so a tap at exactly 100 or 500 neither turns a page nor
    // toggles full screen.
    for (const auto &[x, toggles] : std::vector<std::pair<double, bool>>{{100, false}, {101, true}, {499, true}, {500, false}})
        EXPECT_EQ(ReaderTapZones::togglesFullScreen(x, w), toggles) << x;
}

TEST(ReaderWheel, ZoomStepsAndPageTurns)
{
    using A = ReaderWheel::Action;
    // The numbers are the offset, the length of the content and the length of the view. With 500
    // in a view of 600 nothing can scroll, so the spread is at its top and bottom at once.
    const ReaderScroll shortSpread{0, 500, 600};
    // The largest offset is 2000 - 600 = 1400, so 300 is clear of both ends and the notch is left
    // to the scroller.
    const ReaderScroll middle{300, 2000, 600};
    struct Case
    {
        const char *what;
        ReaderWheel::Input input;
        ReaderWheel::Result expected;
    };
    auto zoom = [](int value, double delta, bool vertical = false) {
        ReaderWheel::Input in;
        in.delta = delta;
        in.modifiers = Qt::ControlModifier;
        in.zoomValue = value;
        in.vertical = vertical;
        return in;
    };
    auto plain = [](double delta, ReaderScroll scroll, bool turn) {
        ReaderWheel::Input in;
        in.delta = delta;
        in.scroll = scroll;
        in.scrollToChangePage = turn;
        return in;
    };
    // The modifier is cleared again so that the held button alone has to cause the zoom.
    ReaderWheel::Input rightButton = zoom(100, 120);
    rightButton.modifiers = Qt::NoModifier;
    rightButton.buttons = Qt::RightButton;
    // This input and the two after it each differ in one field from an input that would act, so
    // that field accounts for the empty result.
    ReaderWheel::Input shifted = plain(-120, shortSpread, true);
    shifted.modifiers = Qt::ShiftModifier;
    ReaderWheel::Input turning = plain(-120, shortSpread, true);
    turning.changingPage = true;
    ReaderWheel::Input touch = zoom(100, 120);
    touch.mouse = false;
    // A delta of 120 changes the zoom by 12. From 395 that would be 407, held at 400. A paged
    // spread stops at 100, and the notch is still taken there; a strip goes on to 88, and 55 - 12
    // = 43 is held at 50.
    const std::vector<Case> cases{
        {"paged, at 100, down", zoom(100, -120), {A::Zoom, true, 100}},
        {"paged, at 100, up", zoom(100, 120), {A::Zoom, true, 112}},
        {"paged, at 395, up", zoom(395, 120), {A::Zoom, true, 400}},
        {"strip, at 100, down", zoom(100, -120, true), {A::Zoom, true, 88}},
        {"strip, at 55, down", zoom(55, -120, true), {A::Zoom, true, 50}},
        {"right button held", rightButton, {A::Zoom, true, 112}},
        {"short spread, down, turning on", plain(-120, shortSpread, true), {A::NextPage, true, 0}},
        {"short spread, up, turning on", plain(120, shortSpread, true), {A::PrevPage, true, 0}},
        {"short spread, turning off", plain(-120, shortSpread, false), {}},
        {"middle of a long spread", plain(-120, middle, true), {}},
        {"another modifier", shifted, {}},
        {"during a page turn", turning, {}},
        {"not a mouse", touch, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReaderWheel::wheel(c.input), c.expected);
    }
}

TEST(ReaderKeys, ModifiersAndScrolling)
{
    using A = ReaderKeys::Action;
    // The defaults describe the top of a long page with page turning off, so a row spells out just
    // what matters to it.
    auto key = [](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, ReaderScroll scroll = {0, 2000, 600},
                  bool turn = false) {
        ReaderKeys::Input in;
        in.key = k;
        in.modifiers = modifiers;
        in.showReader = true;
        in.scroll = scroll;
        in.scrollToChangePage = turn;
        return in;
    };
    // The end lies at 2000 - 600 = 1400. An offset 2 short of it still counts as the bottom, just
    // as 0.5 counts as the top in a row below.
    const ReaderScroll bottom{1398, 2000, 600};
    struct Case
    {
        const char *what;
        ReaderKeys::Input input;
        // The second field says whether the press is taken: comma and period name an action and
        // still leave it false. The third is the target offset of a scroll and 0 in the other
        // rows.
        ReaderKeys::Result expected;
    };
    ReaderKeys::Input hidden = key(Qt::Key_Right);
    hidden.showReader = false;
    // Escape would close the reader at other times; while a page is changing even that is ignored.
    ReaderKeys::Input turning = key(Qt::Key_Escape);
    turning.changingPage = true;
    // A scroll step is 200, so 500 goes back to 300. The target is not clamped to the content:
    // 1398 + 200 = 1598 lies beyond the last offset of 1400. Shift leaves a page key working,
    // while Control and Alt stop it.
    const std::vector<Case> cases{
        {"right", key(Qt::Key_Right), {A::NextPage, true, 0}},
        {"D", key(Qt::Key_D), {A::NextPage, true, 0}},
        {"left with Shift", key(Qt::Key_Left, Qt::ShiftModifier), {A::PrevPage, true, 0}},
        {"right with Control", key(Qt::Key_Right, Qt::ControlModifier), {}},
        {"left with Alt", key(Qt::Key_Left, Qt::AltModifier), {}},
        {"escape", key(Qt::Key_Escape), {A::Close, true, 0}},
        {"down scrolls", key(Qt::Key_Down), {A::Scroll, true, 200}},
        {"up scrolls back", key(Qt::Key_W, Qt::NoModifier, {500, 2000, 600}), {A::Scroll, true, 300}},
        {"space at the bottom turns", key(Qt::Key_Space, Qt::NoModifier, bottom, true), {A::NextPageScrolled, true, 0}},
        {"space at the bottom, turning off", key(Qt::Key_Space, Qt::NoModifier, bottom, false), {A::Scroll, true, 1598}},
        {"up at the top turns", key(Qt::Key_Up, Qt::NoModifier, {0.5, 2000, 600}, true), {A::PrevPageScrolled, true, 0}},
        {"comma: not taken", key(Qt::Key_Comma), {A::PrevArchive, false, 0}},
        {"period: not taken", key(Qt::Key_Period), {A::NextArchive, false, 0}},
        {"another key", key(Qt::Key_Q), {}},
        {"reader hidden", hidden, {}},
        {"during a page turn", turning, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReaderKeys::keyDown(c.input), c.expected);
    }
    EXPECT_TRUE(ReaderKeys::keyUpHandled(Qt::Key_S, true));
    EXPECT_FALSE(ReaderKeys::keyUpHandled(Qt::Key_S, false));
    // The release agrees with the press, which does not take the period key either.
    EXPECT_FALSE(ReaderKeys::keyUpHandled(Qt::Key_Period, true));
}

} // namespace
} // namespace Tavrel::Testing
