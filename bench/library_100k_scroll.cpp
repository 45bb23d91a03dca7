// The library grid flicked through a search result of 100 000 archives at a steady speed, in the program's own
// window (in process), against the same grid whose cards are plain rectangles. Both sides are the
// program's grid itself: same model, count, cell size, window and drive; only its delegate is swapped between
// the rounds, which alternate. The drive moves the grid's contentY by a fixed step right after every frame is
// swapped, so a frame's time (swap to swap) holds the step's work (cards recycled and bound, covers decoded and
// handed over, texts laid out) and the drawing. Every cover the flick crosses was fetched from the server into
// the program's thumbnail cache before the first round: the flick asks the server for nothing. The window is drawn
// offscreen by the software renderer, or on a virtual X server with OpenGL (see ViewPlatform).
#include "bench/support/Covers.h"
#include "bench/support/ReaderDriver.h"
#include "bench/support/ViewBench.h"
#include "bench/support/ViewPlatform.h"

#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/Service.h"

#include "Ui/Application.h"
#include "Ui/Views/Controls/VirtualImage.h"
#include "Ui/Views/Items/ArchiveCell.h"
#include "Ui/Views/Items/GenericArchiveItem.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QHash>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

using namespace Tavrel;
using namespace Tavrel::Bench;

namespace {

constexpr int ArchiveCount = 100000;
constexpr int Rounds = 5;
constexpr int FramesPerRound = 1500;
// 40 px a frame: at 60 frames a second some seven rows of cards, forty covers, go by every second.
constexpr double StepPx = 40;
// Where the flick starts: well inside the result, away from the search panel above the first row.
constexpr int StartRow = 2000;

// What the cards did inside an event the UI thread handled, told by their signals: the kinds of work the events
// before the step are made of.
enum MarkBit : unsigned {
    PictureReadyBit,
    PictureDroppedBit,
    CoverChangedBit,
    CardShownBit,
    PictureContentBit,
    MarkBits,
};
enum Mark : unsigned {
    PictureReady = 1u << PictureReadyBit,
    PictureDropped = 1u << PictureDroppedBit,
    CoverChanged = 1u << CoverChangedBit,
    CardShown = 1u << CardShownBit,
    PictureContent = 1u << PictureContentBit,
};
constexpr std::array<std::pair<unsigned, const char *>, MarkBits> MarkNames = {{
    {PictureReady, "picture handed back"},
    {PictureDropped, "picture dropped"},
    {CoverChanged, "cover changed"},
    {CardShown, "card shown or hidden"},
    {PictureContent, "picture's content set"},
}};

// One event the UI thread handled outside any other, on the run's clock.
struct HandledEvent
{
    double start = 0;
    double end = 0;
    int type = 0;
    const char *receiver = nullptr;
    unsigned marks = 0;
    // The UI thread's own CPU time in it: less than its length where the thread was kept off the CPU.
    double cpu = 0;
    // When each mark came first.
    std::array<double, MarkBits> markAt{};
};

double threadCpuMs()
{
    timespec at{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &at);
    return double(at.tv_sec) * 1e3 + double(at.tv_nsec) / 1e6;
}

// The program's application, timing every event the UI thread handles outside any other while a watch is set.
class TimedApplication : public Ui::Application
{
public:
    using Ui::Application::Application;

    // Called on the UI thread with each event handled outside any other.
    void watch(std::function<void(const HandledEvent &)> watch, std::function<double()> clock)
    {
        m_watch = std::move(watch);
        m_clock = std::move(clock);
    }
    // Marks the event being handled now.
    static void mark(unsigned marks)
    {
        for (unsigned bit = 0; bit < MarkBits; ++bit) {
            if ((marks & (1u << bit)) && !(s_marks & (1u << bit)) && s_self)
                s_markAt[bit] = s_self->m_clock();
        }
        s_marks |= marks;
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_watch || m_depth > 0 || QThread::currentThread() != thread())
            return Ui::Application::notify(receiver, event);
        HandledEvent handled;
        handled.start = m_clock();
        handled.type = int(event->type());
        handled.receiver = receiver->metaObject()->className();
        s_marks = 0;
        s_self = this;
        const double cpu = threadCpuMs();
        ++m_depth;
        const bool done = Ui::Application::notify(receiver, event);
        --m_depth;
        handled.end = m_clock();
        handled.marks = s_marks;
        handled.markAt = s_markAt;
        handled.cpu = threadCpuMs() - cpu;
        m_watch(handled);
        return done;
    }

private:
    std::function<void(const HandledEvent &)> m_watch;
    std::function<double()> m_clock;
    int m_depth = 0;
    static inline unsigned s_marks = 0;
    static inline std::array<double, MarkBits> s_markAt{};
    static inline TimedApplication *s_self = nullptr;
};

// Marks the events in which the grid's cards (shown, cached or spare) did what the marks name; each card once.
void markCards(QQuickItem *grid, QObject *context)
{
    using Ui::Views::Controls::VirtualImage;
    using Ui::Views::Items::ArchiveCell;
    using Ui::Views::Items::GenericArchiveItem;
    static QSet<QObject *> marked;
    const auto fresh = [context](QObject *object) {
        if (marked.contains(object))
            return false;
        marked.insert(object);
        QObject::connect(object, &QObject::destroyed, context, [object] { marked.remove(object); });
        return true;
    };
    const auto pictures = grid->findChildren<ArchiveCell *>();
    for (ArchiveCell *picture : pictures) {
        if (!fresh(picture))
            continue;
        QObject::connect(picture, &ArchiveCell::readyChanged, context, [picture] {
            TimedApplication::mark(picture->ready() ? PictureReady : PictureDropped);
        });
        QObject::connect(picture, &ArchiveCell::contentChanged, context,
                         [] { TimedApplication::mark(PictureContent); });
    }
    const auto images = grid->findChildren<VirtualImage *>();
    for (VirtualImage *image : images) {
        if (fresh(image))
            QObject::connect(image, &VirtualImage::imageChanged, context,
                             [] { TimedApplication::mark(CoverChanged); });
    }
    const auto cards = grid->findChildren<GenericArchiveItem *>();
    for (GenericArchiveItem *card : cards) {
        if (fresh(card))
            QObject::connect(card, &GenericArchiveItem::shownChanged, context,
                             [] { TimedApplication::mark(CardShown); });
    }
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(std::ceil(share * double(values.size()))) - 1);
    return values[at];
}

// The times of swapped frames, from whichever thread swaps; the drive steps on the UI thread after each. With a
// render thread (OpenGL) frameSwapped comes on it once the frame is handed to the X server, and the step is a
// queued call from there: the UI thread's step, polish and sync and the render thread's drawing follow one
// another inside a frame's time and never overlap two frames. Xvfb has no vertical blank, so a swap never waits:
// a frame's time is its work. (Qt sees that and drives its animations from a timer instead of the swaps.)
class Flick : public QObject
{
public:
    // The moments of a frame, in the order they come; a frame runs from one swap to the next, so its phases
    // between these moments add up to its whole time.
    enum Moment {
        StepStart,
        StepEnd,
        SyncStart,
        SyncEnd,
        RenderStart,
        RenderEnd,
        Moments,
    };
    struct Phase
    {
        const char *name;
        Moment from;
        Moment to;
    };
    // From the swap before: the events the UI thread handles before the drive's queued step (timers, the
    // incubation of delegates, posted calls), the step (the grid's own refill), the events after it and the
    // polish of items up to the sync, the sync, the drawing, and the flush to the screen up to the swap. A
    // phase whose moments did not come in a frame counts as 0 there.
    static constexpr Phase Phases[] = {
        {"events before the step", Moments, StepStart},
        {"the step (the grid's own refill)", StepStart, StepEnd},
        {"events and polish after the step", StepEnd, SyncStart},
        {"sync", SyncStart, SyncEnd},
        {"to the drawing", SyncEnd, RenderStart},
        {"drawing", RenderStart, RenderEnd},
        {"flush and swap", RenderEnd, Moments},
    };
    struct Frame
    {
        double start = 0;
        double end = 0;
        // The UI thread's own CPU time from swap to swap, where it swaps: the frame's work without the time the
        // thread was kept off the CPU by other processes.
        double cpu = 0;
        std::array<double, Moments> at{};
        // The events the UI thread handled from the swap before to this frame's swap.
        std::vector<HandledEvent> events;
        [[nodiscard]] double moment(Moment m) const { return m == Moments ? end : at[m]; }
        [[nodiscard]] double phase(const Phase &p) const
        {
            const double from = p.from == Moments ? start : at[p.from];
            const double to = moment(p.to);
            return from > 0 && to >= from ? to - from : 0;
        }
    };

    Flick(TimedApplication &app, QQuickWindow *window, QQuickItem *grid)
        : m_window(window), m_grid(grid)
    {
        m_clock.start();
        app.watch(
            [this](const HandledEvent &event) {
                const std::lock_guard lock(m_mutex);
                if (m_running)
                    m_current.events.push_back(event);
            },
            [this] { return now(); });
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                const std::lock_guard lock(m_mutex);
                const double now = this->now();
                const bool uiThread = QThread::currentThread() == m_window->thread();
                const double cpu = uiThread ? threadCpuMs() : 0;
                if (m_running && m_current.start > 0) {
                    m_current.end = now;
                    m_current.cpu = uiThread && m_cpuAtSwap > 0 ? cpu - m_cpuAtSwap : 0;
                    m_frames.push_back(m_current);
                }
                m_current = {};
                m_current.start = now;
                m_cpuAtSwap = cpu;
            },
            Qt::DirectConnection);
        connect(window, &QQuickWindow::frameSwapped, this, &Flick::step, Qt::QueuedConnection);
        const auto stamp = [this](Moment m) {
            return [this, m] {
                const std::lock_guard lock(m_mutex);
                m_current.at[m] = now();
            };
        };
        connect(window, &QQuickWindow::beforeSynchronizing, this, stamp(SyncStart), Qt::DirectConnection);
        connect(window, &QQuickWindow::afterSynchronizing, this, stamp(SyncEnd), Qt::DirectConnection);
        connect(window, &QQuickWindow::beforeRendering, this, stamp(RenderStart), Qt::DirectConnection);
        connect(window, &QQuickWindow::afterRendering, this, stamp(RenderEnd), Qt::DirectConnection);
    }

    // The frames of the last run, each with its moments.
    [[nodiscard]] const std::vector<Frame> &frames() const { return m_frames; }

    // The frame times of `frames` steps down from `fromY`.
    std::vector<double> run(double fromY, int frames)
    {
        m_grid->setProperty("contentY", fromY);
        spinUntil([] { return false; }, 100ms);
        markCards(m_grid, this);
        {
            const std::lock_guard lock(m_mutex);
            m_frames.clear();
            m_current = {};
        }
        m_left = frames;
        m_running = true;
        step();
        spinUntil([this] { return !m_running; }, 600s);
        const std::lock_guard lock(m_mutex);
        std::vector<double> times;
        for (const Frame &frame : m_frames)
            times.push_back(frame.end - frame.start);
        return times;
    }

private:
    [[nodiscard]] double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    void step()
    {
        if (!m_running)
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_current.at[StepStart] = now();
        }
        if (m_left-- <= 0) {
            m_running = false;
            return;
        }
        m_grid->setProperty("contentY", m_grid->property("contentY").toDouble() + StepPx);
        {
            const std::lock_guard lock(m_mutex);
            m_current.at[StepEnd] = now();
        }
        m_window->update();
    }

    QQuickWindow *m_window;
    QQuickItem *m_grid;
    QElapsedTimer m_clock;
    std::mutex m_mutex;
    std::vector<Frame> m_frames;
    Frame m_current;
    double m_cpuAtSwap = 0;
    int m_left = 0;
    bool m_running = false;
};

// The events the UI thread handled within each frame's span (from, to) of the frames given: by type, receiver and
// what the cards did in them, the largest first, as ms a frame.
void printEvents(const char *where, const std::vector<const Flick::Frame *> &frames,
                 const std::function<std::pair<double, double>(const Flick::Frame &)> &span)
{
    using Key = std::tuple<int, std::string, unsigned>;
    struct Kind
    {
        double ms = 0;
        double cpu = 0;
        int count = 0;
    };
    std::map<Key, Kind> kinds;
    for (const Flick::Frame *frame : frames) {
        const auto [from, to] = span(*frame);
        for (const HandledEvent &event : frame->events) {
            // An event that holds the step or the sync is the step's or the frame's own.
            if (from <= 0 || event.start < from || (to > 0 && event.end > to))
                continue;
            Kind &kind = kinds[Key(event.type, event.receiver ? event.receiver : "?", event.marks)];
            kind.ms += event.end - event.start;
            kind.cpu += event.cpu;
            ++kind.count;
        }
    }
    std::vector<std::pair<Key, Kind>> sorted(kinds.begin(), kinds.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second.ms > b.second.ms; });
    const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
    const double count = std::max<double>(1, double(frames.size()));
    std::printf("    events %s in those frames, ms (of it on the CPU) / count a frame:\n", where);
    for (size_t i = 0; i < std::min<size_t>(sorted.size(), 8); ++i) {
        const auto &[key, value] = sorted[i];
        std::string marks;
        for (const auto &[bit, name] : MarkNames) {
            if (std::get<2>(key) & bit)
                marks += std::string(marks.empty() ? "" : ", ") + name;
        }
        const char *type = types.valueToKey(std::get<0>(key));
        std::printf("      %5.2f (%5.2f) / %5.2f  %s to %s%s%s\n", value.ms / count, value.cpu / count,
                    double(value.count) / count, type ? type : "?", std::get<1>(key).c_str(),
                    marks.empty() ? "" : ": ", marks.c_str());
    }
}

// Where the time of a side's frames goes: each phase's median and p99 over all frames, and its mean over the
// frames at or above the p99 frame time, which is what the bar measures; the phases of a frame add up to it.
void printPhases(const char *side, const std::vector<Flick::Frame> &frames, double p99)
{
    std::vector<const Flick::Frame *> slow;
    for (const Flick::Frame &frame : frames) {
        if (frame.end - frame.start >= p99)
            slow.push_back(&frame);
    }
    std::printf("  %s, phase: median / p99 / mean in the %zu frames at or above the p99 (%.2f ms)\n", side,
                slow.size(), p99);
    for (const Flick::Phase &phase : Flick::Phases) {
        std::vector<double> all;
        for (const Flick::Frame &frame : frames)
            all.push_back(frame.phase(phase));
        double slowSum = 0;
        for (const Flick::Frame *frame : slow)
            slowSum += frame->phase(phase);
        std::printf("    %-34s %5.2f / %5.2f / %5.2f ms\n", phase.name, percentile(all, 0.5), percentile(all, 0.99),
                    slow.empty() ? 0.0 : slowSum / double(slow.size()));
    }
    printEvents("before the step", slow, [](const Flick::Frame &frame) {
        return std::pair(frame.start, frame.at[Flick::StepStart]);
    });
    printEvents("after the step, before the sync", slow, [](const Flick::Frame &frame) {
        return std::pair(frame.at[Flick::StepEnd], frame.at[Flick::SyncStart]);
    });
    // How long the events that show a card's cover take, over all frames.
    std::vector<double> shows;
    for (const Flick::Frame &frame : frames) {
        for (const HandledEvent &event : frame.events) {
            if (event.marks & CoverChanged)
                shows.push_back(event.end - event.start);
        }
    }
    if (!shows.empty()) {
        std::printf("    %zu events that show a cover: median %.2f, p90 %.2f, p99 %.2f ms\n", shows.size(),
                    percentile(shows, 0.5), percentile(shows, 0.9), percentile(shows, 0.99));
        // The slowest of them, split at the marks: the cover handed to the card, then the card shown (the
        // look's bindings on `shown` run before the mark), then the rest.
        const double slowShow = percentile(shows, 0.98);
        double toCover = 0;
        double toShown = 0;
        double rest = 0;
        int n = 0;
        for (const Flick::Frame &frame : frames) {
            for (const HandledEvent &event : frame.events) {
                if (!(event.marks & CoverChanged) || !(event.marks & CardShown) || event.end - event.start < slowShow)
                    continue;
                toCover += event.markAt[CoverChangedBit] - event.start;
                toShown += event.markAt[CardShownBit] - event.markAt[CoverChangedBit];
                rest += event.end - event.markAt[CardShownBit];
                ++n;
            }
        }
        if (n > 0)
            std::printf("    the slowest 2 %%: to the cover %.2f, to shown %.2f, after %.2f ms\n", toCover / n,
                        toShown / n, rest / n);
    }
}

} // namespace

// A resting card shows as its picture, and the pointer onto it makes its live items: the time of the move that
// makes them and of the frame that then shows them, against a frame of the same cards at rest, for cards of the
// first rows one after the other (the pointer away from every card in between).
void liveUnderThePointer(QQuickWindow *window, QQuickItem *grid)
{
    spinUntil([] { return false; }, 1500ms);
    const auto frame = [window] {
        bool swapped = false;
        const QMetaObject::Connection watch =
            QObject::connect(window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
        QElapsedTimer timer;
        timer.start();
        window->update();
        spinUntil([&swapped] { return swapped; }, 5s);
        QObject::disconnect(watch);
        return double(timer.nsecsElapsed()) / 1e6;
    };
    const auto moveTo = [window](QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, window->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendEvent(window, &move);
        return double(timer.nsecsElapsed()) / 1e6;
    };
    const double cellWidth = grid->property("cellWidth").toDouble();
    const double cellHeight = grid->property("cellHeight").toDouble();
    const double inset = grid->property("inset").toDouble();
    const double firstRow = std::ceil(grid->property("contentY").toDouble() / cellHeight) * cellHeight
                            - grid->property("contentY").toDouble();
    const int columns = grid->property("columns").toInt();
    const QPointF away = grid->mapToScene(QPointF(1, grid->height() / 2));
    std::vector<double> moves;
    std::vector<double> liveFrames;
    std::vector<double> restFrames;
    int made = 0;
    for (int i = 0; i < 2 * columns; ++i) {
        moveTo(away);
        spinUntil([] { return false; }, 50ms);
        restFrames.push_back(frame());
        const QPointF at = grid->mapToScene(QPointF(inset + (i % columns + 0.5) * cellWidth,
                                                    firstRow + (i / columns + 0.5) * cellHeight));
        const int before = int(grid->findChildren<QQuickItem *>(QStringLiteral("LiveCard")).size());
        moves.push_back(moveTo(at));
        made += int(grid->findChildren<QQuickItem *>(QStringLiteral("LiveCard")).size()) - before;
        liveFrames.push_back(frame());
    }
    moveTo(away);
    std::printf("a card under the pointer, %d made live of %zu: the move %.2f ms (longest %.2f), the frame after "
                "it %.2f ms (longest %.2f), a frame at rest %.2f ms\n",
                made, moves.size(), median(moves), *std::max_element(moves.begin(), moves.end()), median(liveFrames),
                *std::max_element(liveFrames.begin(), liveFrames.end()), median(restFrames));
}

int main(int argc, char **argv)
{
    useFreshHome();
    const ViewPlatform platform(QSize(1280, 800));
    // A frame is drawn as soon as it is asked for, not after the platform's idle pause of 5 ms: the frame times
    // are the work of the frames.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    TimedApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : FramesPerRound;

    Tools::FakeLanraragiServer::Options options;
    options.library.seed = 7;
    options.library.archives = ArchiveCount;
    options.library.minPages = 1;
    options.library.maxPages = 3;
    options.library.tagVocabulary = ArchiveCount;
    // The whole result on one page of the grid.
    options.settings.archivesPerPage = ArchiveCount;
    options.files.pageSize = QSize(1155, 1732);
    options.files.grain = true;
    options.files.formats = {Tools::FakePageFormat::Jpeg};
    options.files.sizeJitterPercent = 0;
    options.files.spreadPercent = 0;
    Tools::FakeLanraragiServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "the fake server could not listen\n");
        return 1;
    }
    server.library().updateAllArchives([](Tools::FakeArchive &a) { a.thumbnailReady = true; });

    ProgramWindow program;
    if (!program.start(server, QSize(1280, 800)))
        return 1;
    QQuickItem *grid = nullptr;
    QAbstractItemModel *model = nullptr;
    spinUntil([&] {
        QQuickItem *list = FrameWatch::findType(program.window()->contentItem(), "ArchiveListView");
        grid = list ? FrameWatch::findType(list, "QQuickGridView") : nullptr;
        model = grid ? grid->property("model").value<QAbstractItemModel *>() : nullptr;
        return model != nullptr;
    }, 600s);
    // The result comes in while the window is drawn, as the user sees it: each of the list's insertions asks for a
    // frame, which the idle time of 0 above draws at once.
    int insertions = 0;
    if (model)
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [&insertions] { ++insertions; });
    QElapsedTimer loading;
    loading.start();
    const double loadBlockMs = longestUiBlockMs(
        [&] { spinUntil([&] { return model && model->rowCount() >= ArchiveCount; }, 600s); });
    std::printf("the result came into the grid's model in %lld ms, in %d insertions; longest UI-thread block "
                "%.1f ms\n",
                static_cast<long long>(loading.elapsed()), insertions, loadBlockMs);
    spinUntil([&] { return grid && grid->property("count").toInt() >= ArchiveCount; }, 60s);
    if (!grid || !model || model->rowCount() < ArchiveCount) {
        std::fprintf(stderr, "the library's grid of %d archives never showed (%d rows)\n", ArchiveCount,
                     model ? model->rowCount() : -1);
        return 1;
    }

    const double cellHeight = grid->property("cellHeight").toDouble();
    const int columns = grid->property("columns").toInt();
    const double startY = StartRow * cellHeight;
    const double distance = frames * StepPx;
    std::printf("%d archives in %d columns of %.0fx%.0f cells; window %dx%d; %d frames a round, %.0f px a frame\n",
                model->rowCount(), columns, grid->property("cellWidth").toDouble(), cellHeight,
                program.window()->width(), program.window()->height(), frames, StepPx);

    // Every cover the flick and the grid's cache buffer around it cross, into the program's cache.
    const int roleArcid = model->roleNames().key("arcid", -1);
    const double buffer = grid->property("cacheBuffer").toDouble() + grid->height();
    const int firstRow = std::max(0, int((startY - buffer) / cellHeight) - 1);
    const int lastRow = int((startY + distance + grid->height() + buffer) / cellHeight) + 1;
    QStringList ids;
    for (int row = firstRow * columns; row < std::min(model->rowCount(), (lastRow + 1) * columns); ++row)
        ids << model->data(model->index(row, 0), roleArcid).toString();
    auto images = Shared::Services::Service::resolve<Shared::Services::ImagesService>();
    if (drive(coversThroughTheService(*images, ids)) != ids.size()) {
        std::fprintf(stderr, "not every cover came through the image service\n");
        return 1;
    }
    drive(images->waitForThumbnailWrites());
    std::printf("%lld covers in the thumbnail cache before the rounds\n", static_cast<long long>(ids.size()));

    auto *cards = grid->property("delegate").value<QQmlComponent *>();
    QQmlComponent plain(program.engine());
    plain.setData(QStringLiteral("import QtQuick\nRectangle { required property int index; width: %1; height: %2; "
                                 "color: \"#808080\" }\n")
                      .arg(grid->property("cardWidth").toInt())
                      .arg(grid->property("cardHeight").toInt())
                      .toUtf8(),
                  QUrl());
    if (!cards || plain.isError()) {
        std::fprintf(stderr, "no delegate to swap: %s\n", qPrintable(plain.errorString()));
        return 1;
    }

    // Counts the pictures each round showed: a change that showed fewer would make the cards' frames cheaper
    // without making them faster.
    const auto *cardPool = grid->findChild<Ui::Views::Items::ArchiveCardPool *>();
    Flick flick(app, program.window(), grid);
    server.http().resetStats();
    std::vector<double> cardP99s;
    std::vector<double> plainP99s;
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    for (int round = 0; round < Rounds; ++round) {
        double p99[2] = {0, 0};
        double p50[2] = {0, 0};
        double longest[2] = {0, 0};
        double cpuP99[2] = {0, 0};
        double cpuP50[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            grid->setProperty("delegate", QVariant::fromValue(side == 0 ? cards : &plain));
            grid->setProperty("contentY", startY);
            // The cards around the start made and their covers shown before the drive begins.
            spinUntil([] { return false; }, 1500ms);
            const quint64 picturesBefore = cardPool ? cardPool->picturesShown() : 0;
            const std::vector<double> times = flick.run(startY, frames);
            if (side == 0 && cardPool)
                std::printf("  pictures the cells took to show in the round: %llu\n",
                            static_cast<unsigned long long>(cardPool->picturesShown() - picturesBefore));
            p99[side] = percentile(times, 0.99);
            p50[side] = percentile(times, 0.5);
            longest[side] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
            printPhases(side == 0 ? "cards" : "plain", flick.frames(), p99[side]);
            std::vector<double> cpu;
            for (const Flick::Frame &frame : flick.frames())
                cpu.push_back(frame.cpu);
            cpuP99[side] = percentile(cpu, 0.99);
            cpuP50[side] = percentile(cpu, 0.5);
        }
        cpuRatios.push_back(cpuP99[0] / std::max(1e-3, cpuP99[1]));
        std::printf("round %d, the UI thread's CPU time a frame: cards p99 %.2f ms (median %.2f); plain p99 %.2f ms "
                    "(median %.2f); ratio %.2f\n",
                    round + 1, cpuP99[0], cpuP50[0], cpuP99[1], cpuP50[1], cpuRatios.back());
        cardP99s.push_back(p99[0]);
        plainP99s.push_back(p99[1]);
        ratios.push_back(p99[0] / std::max(1e-3, p99[1]));
        std::printf("round %d: cards p99 %.2f ms (median %.2f, longest %.2f); plain p99 %.2f ms (median %.2f, "
                    "longest %.2f); ratio %.2f\n",
                    round + 1, p99[0], p50[0], longest[0], p99[1], p50[1], longest[1], ratios.back());
        std::fflush(stdout);
    }
    grid->setProperty("delegate", QVariant::fromValue(cards));
    liveUnderThePointer(program.window(), grid);
    std::printf("thumbnail requests during the rounds: %lld\n",
                static_cast<long long>(server.http().stats().requests));
    std::printf("p99 frame time, median of %d rounds: cards %.2f ms, plain rectangles %.2f ms\n", Rounds,
                median(cardP99s), median(plainP99s));
    std::printf("p99 of the UI thread's CPU time a frame, cards against plain rectangles, median of %d rounds: "
                "%.2f\n",
                Rounds, median(cpuRatios));
    printBar("library_100k_scroll_p99_vs_plain", median(ratios), "<= 1.5");
    return 0;
}
