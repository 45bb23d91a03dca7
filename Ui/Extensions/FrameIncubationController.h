#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQmlIncubationController>
#include <QQuickWindow>

#include <atomic>

namespace Tavrel::Ui::Extensions {

// The engine's incubation (the cells an item view makes ahead for its cache, asynchronous loaders) paced by the
// frames of the window it follows. Qt's own controller incubates for up to two thirds of a frame in one go, so a
// scrolled grid makes a whole row of cells, and binds their cards, in one frame every few: those are a scroll's
// slowest frames. Here each swapped frame is followed by a short slice of incubation, at least one step of one
// object, so a row is made over the frames that come before the next one needs making. A backlog that outlasts
// a few frames (a fast flick, a view that asks for much at once) doubles the slice frame after frame up to Qt's
// share, so the cells keep up with the scroll. Where no frames come (a window at rest, hidden, or not drawn at
// all) a timer incubates as Qt's controller does, so objects complete all the same.
//
// Set on the engine before the first window is made: a window sets its own only on an engine without one.
// UI thread.
class FrameIncubationController : public QObject, public QQmlIncubationController
{
    Q_OBJECT

public:
    // The slice a frame starts with, and how many frames a backlog may last before the slice grows.
    static constexpr qint64 firstSliceNs = 100'000;
    static constexpr int patientFrames = 4;

    explicit FrameIncubationController(QObject *parent = nullptr);
    ~FrameIncubationController() override;

    // The window whose frames pace incubation from now on; with none, the timer alone incubates.
    void follow(QQuickWindow *window);
    [[nodiscard]] QQuickWindow *window() const { return m_window; }

    // The slice the next frame gets: grown while a backlog lasts, back to the first once it is gone.
    [[nodiscard]] qint64 sliceNs() const;

protected:
    void incubatingObjectCountChanged(int count) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void frameSwapped();
    // Incubates at least one step and then on until `ns` is spent or nothing is left.
    void incubateSteps(qint64 ns);
    void incubateSlice();
    void waitForFrames();
    // A third of the followed window's frame, in ms, at least 1.
    [[nodiscard]] int thirdOfFrameMs() const;
    [[nodiscard]] bool framesComing() const;

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_swapped;
    // Since the last frame the followed window swapped; invalid before the first.
    QElapsedTimer m_sinceSwap;
    // Incubates where no frame came in time.
    QBasicTimer m_timer;
    // Frames in a row after which objects were still incubating.
    int m_busyFrames = 0;
    bool m_incubating = false;
    // Always false: incubateWhile() on it takes one step and returns.
    std::atomic<bool> m_oneStep = false;
};

} // namespace Tavrel::Ui::Extensions
