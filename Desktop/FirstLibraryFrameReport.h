#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdio>
#include <memory>

class QQuickItem;
class QQuickWindow;

namespace Tavrel::Ui::Desktop {

// A measuring aid for the start-up benchmark, off unless TAVREL_REPORT_FIRST_LIBRARY_FRAME is set (to anything but
// "0"): it then writes a line to standard output for each stage the library's first row of cards reaches, taken at
// the swap of the first frame that shows that stage:
//     tavrel-first-library-frame <stage> <nanoseconds on CLOCK_MONOTONIC>
// The stages, in their order:
//   "laid-out": every card of the first row on screen exists and is placed in the visible library grid;
//   "covers":   each of them has its cover (or, without one, its missing-image mark) and has begun to fade in;
//   "opaque":   each has faded in fully, and nothing above the grid is still fading.
// Off, it costs nothing: no connection is made. On, it looks at the window once per frame until the last stage.
class FirstLibraryFrameReport : public QObject
{
    Q_OBJECT

public:
    enum class Stage { None = 0, LaidOut, Covers, Opaque };

    static constexpr const char *variable = "TAVREL_REPORT_FIRST_LIBRARY_FRAME";

    // Watches the window when the environment asks for it; null otherwise.
    [[nodiscard]] static std::unique_ptr<FirstLibraryFrameReport> install(QQuickWindow *window);

    // Watches `window` and writes to `out`.
    FirstLibraryFrameReport(QQuickWindow *window, std::FILE *out);
    ~FirstLibraryFrameReport() override;

    // How far the first row of cards on screen in `grid` (the library's archive grid) has come. `columns` is the
    // number of cards that row holds when it is full.
    [[nodiscard]] static Stage stageOf(QQuickItem *grid, int columns);
    // The stage's word in the report.
    [[nodiscard]] static const char *name(Stage stage);

private:
    // The library's grid, when it is shown.
    QQuickItem *findGrid();
    [[nodiscard]] Stage stageNow();
    void onAfterAnimating();
    void onBeforeSynchronizing();
    void onFrameSwapped();

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_grid;
    std::FILE *m_out;
    // Written on the UI thread before each frame's synchronisation, read on the render thread while the UI thread
    // waits for it; the swap then reports what that synchronisation took into the frame.
    std::atomic<int> m_pending{0};
    std::atomic<int> m_synchronized{0};
    std::atomic<int> m_reported{0};
    QList<QMetaObject::Connection> m_connections;
};

} // namespace Tavrel::Ui::Desktop
