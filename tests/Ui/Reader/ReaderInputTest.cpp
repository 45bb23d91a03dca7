/*
 * Sends real input events to the reader's window and checks what becomes of the page index, the
 * overlay, the zoom and full screen requests. The fixture's helpers build an event for a kind of
 * device, deliver it and wait until the reader has settled, so a test can read the result directly
 * afterwards. Tests first open the reader at page 2, which leaves room to turn either way. Many
 * checks come in pairs: the same gesture from two kinds of device, one that must act and one that
 * must not.
 */
#include "Shared/Services/PlatformService.h"
#include "tests/Ui/Reader/ReaderFixture.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QWheelEvent>

#include <vector>

namespace Tavrel::Testing {
namespace {

using Device = QInputDevice::DeviceType;

// The reader in the window, driven the way the window system drives it: mouse, touchpad and stylus events from
// devices of their kind, touches through a touch screen.
class ReaderInput : public ReaderFixture
{
protected:
    void SetUp() override
    {
        ReaderFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that method alone, so this method has to
        // stop by itself.
        if (HasFatalFailure())
            return;
        m_touchScreen = QTest::createTouchDevice(Device::TouchScreen);
    }

    [[nodiscard]] QQuickWindow *window() const { return m_harness->window(); }

    // Taps on the touch screen do not come this way, as click sends them as touch events. The
    // default case supplies the system's primary pointer for the mouse.
    [[nodiscard]] const QPointingDevice *device(Device kind) const
    {
        switch (kind) {
        case Device::TouchPad:
            return &m_touchPad;
        case Device::Stylus:
            return &m_stylus;
        default:
            return QPointingDevice::primaryPointingDevice();
        }
    }

    // The first button argument is the one that changed, the second holds those still down
    // afterwards, so a release passes Qt::NoButton there. The window receives the event itself,
    // which is why one point serves as local and scene position.
    void sendMouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons, Device kind)
    {
        QMouseEvent event(type, at, at, window()->mapToGlobal(at), button, buttons, Qt::NoModifier, device(kind));
        QCoreApplication::sendEvent(window(), &event);
    }

    // A press and release of one button, from a device of the kind, or a finger's tap on the touch screen.
    void click(QPoint at, Qt::MouseButton button, Device kind)
    {
        // A touch sequence is sent when its temporary is destroyed at the end of the statement, so
        // two statements give a press and then a release. The button argument plays no part for a
        // finger.
        if (kind == Device::TouchScreen) {
            QTest::touchEvent(window(), m_touchScreen).press(0, at, window());
            QTest::touchEvent(window(), m_touchScreen).release(0, at, window());
        } else if (kind == Device::Mouse) {
            QTest::mouseClick(window(), button, Qt::NoModifier, at);
        } else {
            sendMouse(QEvent::MouseButtonPress, at, button, button, kind);
            sendMouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton, kind);
        }
        // A failure here returns from the helper and not from the test that called it.
        ASSERT_TRUE(waitSettled());
    }

    // One notch of the wheel (or its worth of a two-finger scroll); negative goes down.
    void wheel(QPoint at, int notches, Qt::KeyboardModifiers modifiers, Device kind)
    {
        // One wheel notch is 120 in Qt's angle units. A touchpad also reports pixels, 120 / 8 = 15
        // for the same amount, while a mouse leaves them null.
        const QPoint angle(0, 120 * notches);
        QWheelEvent event(at, window()->mapToGlobal(at), kind == Device::TouchPad ? angle / 8 : QPoint(), angle,
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
                          device(kind));
        // The scroller measures a wheel's speed between time stamps, as the window system gives them.
        m_stamp += 500;
        event.setTimestamp(m_stamp);
        QCoreApplication::sendEvent(window(), &event);
        ASSERT_TRUE(waitSettled());
    }

    [[nodiscard]] double contentY() const { return item(QStringLiteral("ScrollViewer"))->property("contentY").toDouble(); }

    // Events refer to their device by pointer, so the devices are members and outlive each event
    // sent in a test.
    QPointingDevice m_touchPad{QStringLiteral("touchpad"), 9001, Device::TouchPad, QPointingDevice::PointerType::Finger,
                               QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 5, 3};
    QPointingDevice m_stylus{QStringLiteral("stylus"), 9002, Device::Stylus, QPointingDevice::PointerType::Pen,
                             QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3};
    QPointingDevice *m_touchScreen = nullptr;
    quint64 m_stamp = 100000;
};

TEST_F(ReaderInput, TheOpenOverlayLeavesTapsAndScrollingToThePage)
{
    open(2);
    // The pointer rests in the bottom strip: the overlay opens over the lower part of the page.
    QTest::mouseMove(window(), QPoint(300, 390));
    ASSERT_TRUE(MainWindowHarness::waitFor([this] { return m_reader->overlayOpen(); }));
    QQuickItem *overlay = item(QStringLiteral("ReaderThumbnailOverlay"));
    ASSERT_TRUE(overlay->isVisible());
    const QPoint lowLeft(10, 300);
    // Makes sure that the overlay really covers the tap point; otherwise the page turn below would
    // prove nothing about taps passing through. contains expects the overlay's own coordinates,
    // hence the mapping.
    ASSERT_TRUE(overlay->contains(overlay->mapFromItem(window()->contentItem(), QPointF(lowLeft))));

    click(lowLeft, Qt::LeftButton, Device::Mouse);
    EXPECT_EQ(index(), 1) << "an edge tap under the overlay turns the page";
    click(QPoint(595, 300), Qt::LeftButton, Device::Mouse);
    EXPECT_EQ(index(), 2);

    // Zoomed in, the spread is taller than the window: a wheel notch under the overlay scrolls it.
    m_viewModel->setZoomValue(200);
    QQuickItem *scroller = item(QStringLiteral("ScrollViewer"));
    // The layout follows the new zoom with a delay. Waiting for more than 100 of overflow ensures
    // that the notch has something to scroll.
    ASSERT_TRUE(MainWindowHarness::waitFor(
        [&] { return scroller->property("contentHeight").toDouble() > scroller->height() + 100; }));
    ASSERT_EQ(contentY(), 0);
    wheel(QPoint(300, 300), -1, Qt::NoModifier, Device::Mouse);
    ASSERT_TRUE(MainWindowHarness::waitFor([this] { return contentY() > 0; })) << "the wheel did not scroll";
    EXPECT_EQ(index(), 2);

    // A press above it closes it.
    EXPECT_TRUE(m_reader->overlayOpen());
    click(QPoint(300, 20), Qt::LeftButton, Device::Mouse);
    EXPECT_FALSE(m_reader->overlayOpen());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderInput, TheButtonsOwnActionsAreAMousesAndTheEdgesEveryPointers)
{
    struct Case
    {
        const char *what;
        QPoint at;
        Qt::MouseButton button;
        Device kind;
        // The page expected after the input, counted from 2: 1 is a turn back, 3 a turn forward,
        // and 2 means that nothing turned.
        int index;
        bool overlay;
    };
    const std::vector<Case> cases{
        {"a mouse's middle button opens the overlay", {300, 100}, Qt::MiddleButton, Device::Mouse, 2, true},
        {"a touchpad's middle button does not", {300, 100}, Qt::MiddleButton, Device::TouchPad, 2, false},
        {"nor a stylus's", {300, 100}, Qt::MiddleButton, Device::Stylus, 2, false},
        {"a mouse's back button turns back", {300, 100}, Qt::BackButton, Device::Mouse, 1, false},
        {"a stylus's does not", {300, 100}, Qt::BackButton, Device::Stylus, 2, false},
        {"a finger at the left edge turns back", {10, 100}, Qt::LeftButton, Device::TouchScreen, 1, false},
        {"a finger at the right edge forward", {595, 100}, Qt::LeftButton, Device::TouchScreen, 3, false},
        {"a stylus at the left edge turns back", {10, 100}, Qt::LeftButton, Device::Stylus, 1, false},
        {"a touchpad click at the right edge forward", {595, 100}, Qt::LeftButton, Device::TouchPad, 3, false},
    };
    open(2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Going back to page 2 and closing the overlay keeps one row's result from leaking into
        // the next.
        runTask(m_reader->showReader(2));
        ASSERT_EQ(index(), 2);
        m_reader->closeOverlay();
        click(c.at, c.button, c.kind);
        EXPECT_EQ(index(), c.index);
        EXPECT_EQ(m_reader->overlayOpen(), c.overlay);
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderInput, OnlyAMousesWheelZoomsOrTurns)
{
    open(2);
    const double fitted = m_viewModel->zoomFactor();
    // The notch goes up because a paged spread does not zoom below 100: a downward one would leave
    // 100 in either case and prove nothing.
    wheel(QPoint(300, 200), 1, Qt::ControlModifier, Device::TouchPad);
    EXPECT_EQ(m_viewModel->zoomValue(), 100) << "a two-finger scroll with Control does not zoom";
    wheel(QPoint(300, 200), 1, Qt::ControlModifier, Device::Mouse);
    EXPECT_EQ(m_viewModel->zoomValue(), 112);
    // The checks below need the fitted spread again, since an enlarged one could overflow the view
    // and scroll instead of turning the page.
    m_viewModel->setZoomValue(100);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_viewModel->zoomFactor() == fitted; }));

    // The fitted spread is at its top and bottom at once: a scroll down past it turns, from a mouse only.
    m_settings->setScrollToChangePage(true);
    // The touchpad goes first, while the index is still 2, so an unwanted turn would show before
    // the mouse moves on to 3.
    wheel(QPoint(300, 200), -1, Qt::NoModifier, Device::TouchPad);
    EXPECT_EQ(index(), 2) << "a two-finger scroll does not turn the page";
    wheel(QPoint(300, 200), -1, Qt::NoModifier, Device::Mouse);
    EXPECT_EQ(index(), 3);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderInput, ATouchInTheBottomStripDoesNotStartTheOverlay)
{
    open(2);
    QTest::touchEvent(window(), m_touchScreen).press(0, QPoint(300, 390), window());
    QCoreApplication::processEvents();
    // Checked with the finger down and again after its release, since a hover could start at
    // either moment.
    EXPECT_FALSE(m_reader->overlayHover());
    QTest::touchEvent(window(), m_touchScreen).release(0, QPoint(300, 390), window());
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_reader->overlayHover());
    EXPECT_FALSE(m_reader->overlayOpen());

    // The same point with a mouse shows that it does lie in the strip, so the negative results
    // above are not due to a wrong position.
    QTest::mouseMove(window(), QPoint(300, 390));
    ASSERT_TRUE(MainWindowHarness::waitFor([this] { return m_reader->overlayHover(); })) << "a mouse does";
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderInput, OnlyALeftDoubleClickTogglesFullScreen)
{
    open(2);
    // Requests are counted at the service's signal, so the window's own state need not be read.
    // The spy does not keep the service alive.
    QSignalSpy toggles(Shared::Services::Service::resolve<Shared::Services::PlatformService>().get(),
                       &Shared::Services::PlatformService::toggleFullScreenModeRequested);
    QTest::mouseDClick(window(), Qt::RightButton, Qt::NoModifier, QPoint(300, 200));
    ASSERT_TRUE(waitSettled());
    EXPECT_EQ(toggles.count(), 0);
    QTest::mouseDClick(window(), Qt::MiddleButton, Qt::NoModifier, QPoint(300, 200));
    ASSERT_TRUE(waitSettled());
    EXPECT_EQ(toggles.count(), 0);
    // The count is still 0 at this point, so the 1 below belongs to the left button, whose two
    // presses together ask just once.
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    ASSERT_TRUE(waitSettled());
    EXPECT_EQ(toggles.count(), 1);
}

} // namespace
} // namespace Tavrel::Testing
