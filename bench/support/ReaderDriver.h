#pragma once

#include "bench/support/ViewBench.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>

#include <mutex>

namespace Tavrel::Bench {

// Watches what the window draws: every image item of the program (its VirtualImage) under a root item, and the
// moment each last showed a new image, on the run's one clock. New items are found on every frame, before the
// frame is drawn, so none shows its first image unseen.
class FrameWatch : public QObject
{
    Q_OBJECT

public:
    explicit FrameWatch(QQuickWindow *window);

    // The clock all times are on, in ms since the watch began.
    [[nodiscard]] double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    // Items under this root only (none: the whole window).
    void setRoot(std::function<QQuickItem *()> root) { m_root = std::move(root); }

    // The first image shown after `since` by an item that is on screen now; < 0 when none was.
    [[nodiscard]] double firstShownAfter(double since) const;
    // The last frame swapped.
    [[nodiscard]] double lastFrame() const;
    // The frames since the last reset: how many, the time from their sync to their swap in all, the longest.
    struct Frames
    {
        int count = 0;
        double totalMs = 0;
        double longestMs = 0;
    };
    [[nodiscard]] Frames frames() const;
    void resetFrames();
    // The last image shown by any watched item; < 0 before the first.
    [[nodiscard]] double lastShown() const;
    // The items on screen now that showed an image after `since`, with the time of the last of them.
    [[nodiscard]] int shownOnScreenAfter(double since, double *last) const;
    // The items under the root on screen now.
    [[nodiscard]] int onScreenCount() const;
    // The item that showed the first image after `since`, on screen; null when none.
    [[nodiscard]] QQuickItem *firstShownItemAfter(double since) const;

    // The window's frame interval: the median time between two swapped frames while a new frame is asked for
    // as each one is swapped, over this many intervals; < 0 when the window drew too few.
    [[nodiscard]] double frameInterval(int intervals);

    // The images and the card pictures under `root`: what shows a picture and says so (`imageShown`).
    [[nodiscard]] static QList<QQuickItem *> shownImages(QQuickItem *root);
    [[nodiscard]] static bool isA(const QObject *object, const char *className);
    [[nodiscard]] static bool onScreen(QQuickItem *item);
    // The first item under `root` whose type (its C++ class or QML file) has this name.
    [[nodiscard]] static QQuickItem *findType(QQuickItem *root, const char *typeName);

Q_SIGNALS:
    // A watched item showed an image.
    void shown();

private Q_SLOTS:
    void imageShown();

private:
    void scan();

    QQuickWindow *m_window;
    QElapsedTimer m_clock;
    std::function<QQuickItem *()> m_root;
    QHash<QQuickItem *, double> m_shown;
    QSet<QQuickItem *> m_watched;
    // The frame bookkeeping, written on whichever thread swaps.
    mutable std::mutex m_framesMutex;
    double m_lastFrame = 0;
    double m_animated = -1;
    double m_frameStart = -1;
    Frames m_frames;
};

// The reader of an archive tab in the program's window, driven as a user does (keys into the window) and
// timed on the window's frames: from the key to the frame after which the new spread's image was shown.
class ReaderDriver
{
public:
    ReaderDriver(ProgramWindow &program, Tools::FakeLanraragiServer &server);

    ~ReaderDriver();

    // Opens the archive's tab with the reader opening on load; the ms from the tab's creation to the first page
    // shown, < 0 on failure.
    double open(const Tools::FakeArchive &archive);
    // The reader alone over the window, as the archive tab holds it: the tab's view model loaded for the archive,
    // its reader and the reader's view filling the window, opened at the first page. False on failure.
    bool host(const Tools::FakeArchive &archive);
    // Closes the reader and opens it at the spread of the 0-based page; false on failure.
    bool reopenAt(int page);
    // Waits until nothing is asked of the server and no image is waiting to be shown.
    void settle();
    // Sends the key and times the turn; < 0 on failure.
    double turn(int key);

    [[nodiscard]] QString failure() const { return m_failure; }
    [[nodiscard]] QObject *reader() const;
    // The pixel size the image of the last opening or turn was decoded at (its decode size, else its own size,
    // times the window's pixel ratio); a side of 0 follows the other.
    [[nodiscard]] QSize lastDecodeSize() const { return m_lastDecodeSize; }
    [[nodiscard]] FrameWatch &watch() { return m_watch; }

private:
    [[nodiscard]] QQuickItem *readerView() const;
    // Notes the decode size of the first image shown after `start`.
    void noteDecodeSize(double start);

    struct Hosted;
    std::unique_ptr<Hosted> m_hosted;

    ProgramWindow &m_program;
    Tools::FakeLanraragiServer &m_server;
    FrameWatch m_watch;
    QString m_failure;
    QSize m_lastDecodeSize;
};

} // namespace Tavrel::Bench
