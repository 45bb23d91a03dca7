#include "Ui/Extensions/FrameIncubationController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimerEvent>

#include <algorithm>

namespace Tavrel::Ui::Extensions {

namespace {

// How far a slice may grow: two thirds of a frame, Qt's own share when it incubates without frames.
constexpr int mostSliceThirds = 2;

double refreshRate(const QQuickWindow *window)
{
    const QScreen *screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const double rate = screen ? screen->refreshRate() : 0;
    return rate >= 1 ? rate : 60;
}

} // namespace

FrameIncubationController::FrameIncubationController(QObject *parent)
    : QObject(parent)
{
}

FrameIncubationController::~FrameIncubationController()
{
    QObject::disconnect(m_swapped);
}

void FrameIncubationController::follow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    QObject::disconnect(m_swapped);
    m_swapped = {};
    m_window = window;
    m_sinceSwap.invalidate();
    m_busyFrames = 0;
    // Queued: the render thread swaps where there is one, and the slice belongs after the swap on the UI thread
    // in any case, where the frame's own work is done.
    if (window)
        m_swapped = connect(window, &QQuickWindow::frameSwapped, this, &FrameIncubationController::frameSwapped,
                            Qt::QueuedConnection);
}

int FrameIncubationController::thirdOfFrameMs() const
{
    return std::max(1, int(1000 / refreshRate(m_window)) / 3);
}

bool FrameIncubationController::framesComing() const
{
    // A frame within the last two frames' time: the window is drawing one after the other.
    return m_window && m_window->isExposed() && m_sinceSwap.isValid()
           && m_sinceSwap.elapsed() < 6 * thirdOfFrameMs();
}

qint64 FrameIncubationController::sliceNs() const
{
    const qint64 most = qint64(mostSliceThirds) * thirdOfFrameMs() * 1'000'000;
    const int doublings = std::clamp(m_busyFrames - patientFrames, 0, 30);
    return std::min(most, firstSliceNs << doublings);
}

void FrameIncubationController::incubatingObjectCountChanged(int count)
{
    if (count > 0 && !m_incubating && !m_timer.isActive())
        waitForFrames();
}

void FrameIncubationController::waitForFrames()
{
    // While frames come the next swap incubates, and the timer only stands in for one that does not come within
    // two frames; at rest it starts after a third of a frame, as Qt's does.
    const int third = thirdOfFrameMs();
    m_timer.start(framesComing() ? 6 * third : third, Qt::PreciseTimer, this);
}

void FrameIncubationController::incubateSteps(qint64 ns)
{
    m_incubating = true;
    QElapsedTimer spent;
    spent.start();
    do {
        incubateWhile(&m_oneStep);
    } while (incubatingObjectCount() > 0 && spent.nsecsElapsed() < ns);
    m_incubating = false;
}

void FrameIncubationController::frameSwapped()
{
    m_sinceSwap.start();
    if (incubatingObjectCount() == 0) {
        m_busyFrames = 0;
        return;
    }
    incubateSlice();
}

void FrameIncubationController::incubateSlice()
{
    incubateSteps(sliceNs());
    if (incubatingObjectCount() == 0) {
        m_busyFrames = 0;
        m_timer.stop();
        return;
    }
    ++m_busyFrames;
    waitForFrames();
}

void FrameIncubationController::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_timer.stop();
    if (incubatingObjectCount() == 0)
        return;
    // No frame came in time: two thirds of a frame at a time, as Qt's controller incubates.
    incubateSteps(qint64(mostSliceThirds) * thirdOfFrameMs() * 1'000'000);
    if (incubatingObjectCount() > 0)
        waitForFrames();
}

} // namespace Tavrel::Ui::Extensions
