// The library's grid of archive cards in the program's own window (in process), filling 200 cards
// with their covers from the fake server 20 ms away. The client keeps 20 connections to a server, so the best it
// can do is ten rounds of one request each and the decode of the last cover: that ideal is measured in the same
// run, from one request and one decode of a cover alone, through the same client and decoding routine. Each fill
// also prints its timeline against that ideal: when the cards were bound, the covers asked for and answered, each
// cover handed to its card and drawn.
#include "bench/support/Covers.h"
#include "bench/support/ReaderDriver.h"
#include "bench/support/ViewBench.h"
#include "bench/support/ViewPlatform.h"

#include "Shared/Services/ImagesService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/ThumbnailPipeline.h"

#include "Ui/Application.h"
#include "Ui/Views/Items/GenericArchiveItem.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>

using namespace Tavrel;
using namespace Tavrel::Bench;

namespace {

constexpr int CardCount = 200;
constexpr int Connections = 20;
constexpr int Rounds = 9;
constexpr int AloneSamples = 15;

struct Alone
{
    double requestMs = 0;
    double decodeMs = 0;
};

// Covers one after the other, each request and each decode timed alone.
Alone oneCover(const QStringList &ids, QSize decodeSize)
{
    std::vector<double> requests;
    std::vector<double> decodes;
    for (int i = 0; i < AloneSamples; ++i) {
        QElapsedTimer clock;
        clock.start();
        const std::optional<QByteArray> bytes = drive(fetchThumbnail(ids.at(i % ids.size())));
        requests.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!bytes || bytes->isEmpty())
            return {-1, -1};
        clock.restart();
        const QImage image = drive(decodePage(*bytes, decodeSize));
        decodes.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (image.isNull())
            return {-1, -1};
    }
    return {median(requests), median(decodes)};
}

// CPU time of the calling thread: what the UI thread spends on a fill, which load on the machine delays but does
// not add to.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Seconds on the monotonic clock, which `perf record -k CLOCK_MONOTONIC` stamps its samples with: each fill's
// window is printed so that `perf report --time` can take the fills alone.
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The fill's timeline, on one clock: when each cover's request went to the client and when its reply came
// (from the client's own log lines, which tell the reply's time since the request to the millisecond), when each
// card was bound to its archive, when its view model handed it the decoded cover, and when that cover was drawn.
class Timeline
{
public:
    static Timeline &instance()
    {
        static Timeline timeline;
        return timeline;
    }

    [[nodiscard]] double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    void listen()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("tavrel.http.debug=true"));
        s_previous = qInstallMessageHandler(&Timeline::message);
    }

    void reset()
    {
        const std::lock_guard locked(m_mutex);
        m_requests.clear();
        m_replies.clear();
        m_bound.clear();
        m_handed.clear();
        m_drawn.clear();
    }

    void bound() { m_bound.push_back(now()); }
    void handed() { m_handed.push_back(now()); }
    void drawn() { m_drawn.push_back(now()); }

    // One kind of mark of a fill: how many, the first, the middle one and the last, in ms after `since`.
    struct Span
    {
        int count = 0;
        double first = -1;
        double middle = -1;
        double last = -1;
    };
    struct Marks
    {
        Span bound;
        Span requests;
        Span replies;
        Span handed;
        Span drawn;

        [[nodiscard]] std::string describe() const
        {
            const auto text = [](const char *name, const Span &span) {
                char line[128];
                std::snprintf(line, sizeof line, "%s %d at %.0f to %.0f (half by %.0f)", name, span.count, span.first,
                              span.last, span.middle);
                return std::string(line);
            };
            return text("cards bound", bound) + "; " + text("requests", requests) + "; " + text("replies", replies) +
                   "; " + text("covers handed", handed) + "; " + text("drawn", drawn);
        }
    };

    // The marks since the last reset, against `since` (a request may come before it, with a negative time).
    [[nodiscard]] Marks marks(double since)
    {
        const auto spanOf = [since](std::vector<double> marks) {
            Span span;
            if (marks.empty())
                return span;
            std::sort(marks.begin(), marks.end());
            span.count = int(marks.size());
            span.first = marks.front() - since;
            span.middle = marks.at(marks.size() / 2) - since;
            span.last = marks.back() - since;
            return span;
        };
        const std::lock_guard locked(m_mutex);
        return {spanOf(m_bound), spanOf(m_requests), spanOf(m_replies), spanOf(m_handed), spanOf(m_drawn)};
    }

private:
    Timeline() { m_clock.start(); }

    static void message(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (context.category && qstrcmp(context.category, "tavrel.http") == 0) {
            static const QRegularExpression reply(QStringLiteral("/thumbnail\\W* -> 200 in (\\d+) ms"));
            const QRegularExpressionMatch match = reply.match(text);
            if (match.hasMatch())
                instance().reply(match.captured(1).toDouble());
            return;
        }
        if (s_previous)
            s_previous(type, context, text);
    }

    void reply(double tookMs)
    {
        const double at = now();
        const std::lock_guard locked(m_mutex);
        m_replies.push_back(at);
        m_requests.push_back(at - tookMs);
    }

    static inline QtMessageHandler s_previous = nullptr;
    QElapsedTimer m_clock;
    std::mutex m_mutex;
    std::vector<double> m_requests;
    std::vector<double> m_replies;
    // UI thread.
    std::vector<double> m_bound;
    std::vector<double> m_handed;
    std::vector<double> m_drawn;
};

} // namespace

int main(int argc, char **argv)
{
    useFreshHome();
    const ViewPlatform platform(QSize(1280, 12000));
    Ui::Application app(argc, argv);

    Tools::FakeLanraragiServer::Options options = scanLibrary(CardCount, 1, 3);
    Tools::FakeLanraragiServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "the fake server could not listen\n");
        return 1;
    }
    // Covers the server has already made: this measures the fetch, not the server's jobs.
    server.library().updateAllArchives([](Tools::FakeArchive &a) { a.thumbnailReady = true; });
    const QList<Tools::FakeArchive> archives = server.library().archives();
    makeFiles(server, archives, false);
    QStringList ids;
    for (const Tools::FakeArchive &archive : archives)
        ids << archive.id;

    ProgramWindow program;
    if (!program.start(server, QSize(1280, 800)))
        return 1;

    std::vector<double> ideals;
    std::vector<double> idealRounds;
    for (int round = 0; round < Rounds; ++round) {
        const Alone alone = oneCover(ids, QSize(0, 280));
        if (alone.requestMs < 0) {
            std::fprintf(stderr, "a cover did not come or did not decode\n");
            return 1;
        }
        const double rounds = double(CardCount) / Connections * alone.requestMs;
        const double ideal = rounds + alone.decodeMs;
        ideals.push_back(ideal);
        idealRounds.push_back(rounds);
        std::printf("round %d: one cover alone: request %.1f ms, decode %.1f ms; ideal for %d cards %.1f ms\n",
                    round + 1, alone.requestMs, alone.decodeMs, CardCount, ideal);
    }

    // The library tab's grid, once its first page of cards is there.
    QQuickItem *grid = nullptr;
    spinUntil([&] {
        QQuickItem *list = FrameWatch::findType(program.window()->contentItem(), "ArchiveListView");
        grid = list ? FrameWatch::findType(list, "QQuickGridView") : nullptr;
        return grid && grid->property("count").toInt() >= CardCount;
    });
    QQuickItem *listView = FrameWatch::findType(program.window()->contentItem(), "ArchiveListView");
    QObject *list = listView ? listView->property("list").value<QObject *>() : nullptr;
    auto *model = grid ? grid->property("model").value<QAbstractItemModel *>() : nullptr;
    if (!grid || !list || !model) {
        std::fprintf(stderr, "the library's grid of %d cards never showed\n", CardCount);
        return 1;
    }
    // A window that shows every card at once, at the width it has.
    const double cellWidth = grid->property("cellWidth").toDouble();
    const double cellHeight = grid->property("cellHeight").toDouble();
    const int columns = std::max(1, int(grid->width() / std::max(1.0, cellWidth)));
    const int rows = (CardCount + columns - 1) / columns;
    const int extra = int(program.window()->height() - grid->height());
    program.window()->resize(program.window()->width(), extra + int(rows * cellHeight) + 8);
    spinUntil([] { return false; }, 500ms);
    std::printf("%d cards of %.0fx%.0f in %d columns; window %dx%d\n", CardCount, cellWidth, cellHeight, columns,
                program.window()->width(), program.window()->height());

    FrameWatch watch(program.window());
    // The watch looks for new image items before every frame, and a walk of every item of 200 cards cost the UI
    // thread it times about 6 % of a fill. The grid makes its cards once and keeps them, so the walk runs only once
    // the grid's content has gained or lost an item.
    auto *content = grid->property("contentItem").value<QQuickItem *>();
    bool contentChanged = true;
    if (content)
        QObject::connect(content, &QQuickItem::childrenChanged, &watch, [&contentChanged] { contentChanged = true; });
    watch.setRoot([grid, content, &contentChanged]() -> QQuickItem * {
        if (content && !std::exchange(contentChanged, false))
            return nullptr;
        return grid;
    });
    Timeline &timeline = Timeline::instance();
    timeline.listen();
    // Whatever shows a cover (a resting card's cell, or a live card's image) is watched by the watch already.
    QObject::connect(&watch, &FrameWatch::shown, &watch, [&timeline] { timeline.drawn(); });
    // The cards are made once and kept by the grid between fills (as spares while the list is empty); any made
    // later are watched from the next look on.
    QSet<QObject *> cardsWatched;
    const auto watchCards = [&] {
        const auto cards = grid->findChildren<Ui::Views::Items::GenericArchiveItem *>();
        for (Ui::Views::Items::GenericArchiveItem *card : cards) {
            if (cardsWatched.contains(card))
                continue;
            cardsWatched.insert(card);
            QObject::connect(card, &Ui::Views::Items::GenericArchiveItem::archiveChanged, card,
                             [&timeline] { timeline.bound(); });
            QObject::connect(card->viewModel(), &Shared::ViewModels::Items::ArchiveItemViewModel::thumbnailChanged,
                             card, [&timeline] { timeline.handed(); });
            QObject::connect(card, &QObject::destroyed, &watch, [&cardsWatched, card] { cardsWatched.remove(card); });
        }
    };

    // The refresh empties the list first and fills it when the server's answer is in: the fill starts then.
    double listed = -1;
    double timelineListed = -1;
    const auto onRows = [&] {
        if (listed < 0 && model->rowCount() > 0) {
            listed = watch.now();
            timelineListed = timeline.now();
        }
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, &watch, onRows);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &watch, onRows);
    auto images = Shared::Services::Service::resolve<Shared::Services::ImagesService>();

    std::vector<double> fills;
    std::vector<double> serviceAlone;
    std::vector<double> uiCpus;
    // The last of each mark of every fill, from the list's arrival.
    std::vector<double> lastBound;
    std::vector<double> lastRequest;
    std::vector<double> lastReply;
    std::vector<double> lastHanded;
    std::vector<double> lastDrawn;
    // Between two fills of the library as it is, one whose rating tags write their stars as '*', for what the
    // colour-emoji "⭐" costs the fill (the refresh reads the changed tags anew). Those fills are not in the bar.
    QHash<QString, QString> tagsAsServed;
    for (const Tools::FakeArchive &archive : archives)
        tagsAsServed.insert(archive.id, archive.tags);
    // The fill ends when every card's cover has been shown on screen since the list came; `last` is when.
    // The look at every shown item's place on screen cost the UI thread about 7 % of a fill when it ran on every
    // turn of the wait: it runs when an image has been shown since the last look, or 5 ms after it. `last` comes
    // from the shown images' own times, so a later look does not move it.
    const auto fillEnds = [&](double &last) {
        double lookedAt = -1;
        double shownBefore = -1;
        return spinUntil(
            [&] {
                if (listed < 0)
                    return false;
                const double shownLast = watch.lastShown();
                if (shownLast == shownBefore && watch.now() - lookedAt < 5)
                    return false;
                shownBefore = shownLast;
                lookedAt = watch.now();
                const int shown = watch.shownOnScreenAfter(listed, &last);
                return shown >= CardCount && shown >= watch.onScreenCount();
            },
            60s);
    };
    std::vector<double> starlessFills;
    std::vector<double> starlessUiCpus;
    for (int turn = 0; turn < 2 * Rounds - 1; ++turn) {
        const bool starless = turn % 2 == 1;
        const int round = turn / 2;
        server.library().updateAllArchives([&tagsAsServed, starless](Tools::FakeArchive &a) {
            a.tags = tagsAsServed.value(a.id);
            if (starless)
                a.tags.replace(QChar(0x2B50), QLatin1Char('*'));
        });
        if (starless) {
            drive(images->deleteThumbnailCache());
            server.http().clearRequestLog();
            listed = -1;
            const double cpuBefore = threadCpuMs();
            QMetaObject::invokeMethod(list, "refreshCommand");
            double last = -1;
            if (!fillEnds(last)) {
                std::fprintf(stderr, "a fill with the stars written as '*' did not end\n");
                return 1;
            }
            starlessFills.push_back(last - listed);
            starlessUiCpus.push_back(threadCpuMs() - cpuBefore);
            std::printf("between rounds %d and %d, the stars written as '*': %d cards filled in %.1f ms after the "
                        "list came; the UI thread busy %.1f ms\n",
                        round + 1, round + 2, CardCount, last - listed, starlessUiCpus.back());
            std::fflush(stdout);
            spinUntil([] { return false; }, 300ms);
            continue;
        }
        drive(images->deleteThumbnailCache());
        QElapsedTimer clock;
        clock.start();
        if (drive(coversThroughTheService(*images, ids)) != CardCount) {
            std::fprintf(stderr, "not every cover came through the image service\n");
            return 1;
        }
        serviceAlone.push_back(double(clock.nsecsElapsed()) / 1e6);
        spinUntil([] { return false; }, 200ms);

        // Cold: no cover on disk or in memory, every card made anew by a refreshing search.
        drive(images->deleteThumbnailCache());
        watchCards();
        timeline.reset();
        server.http().resetStats();
        server.http().clearRequestLog();
        listed = -1;
        const double cpuBefore = threadCpuMs();
        const quint64 handBacksBefore = Shared::Services::ThumbnailPipeline::instance().handBacks();
        const double windowStart = monotonicSeconds();
        QMetaObject::invokeMethod(list, "refreshCommand");
        watch.resetFrames();
        double last = -1;
        if (!fillEnds(last)) {
            std::fprintf(stderr, "round %d: %d of %d covers shown\n", round + 1, watch.shownOnScreenAfter(listed, &last),
                         CardCount);
            return 1;
        }
        fills.push_back(last - listed);
        const double uiCpu = threadCpuMs() - cpuBefore;
        uiCpus.push_back(uiCpu);
        const FrameWatch::Frames frames = watch.frames();
        const Timeline::Marks marks = timeline.marks(timelineListed);
        lastBound.push_back(marks.bound.last);
        lastRequest.push_back(marks.requests.last);
        lastReply.push_back(marks.replies.last);
        lastHanded.push_back(marks.handed.last);
        lastDrawn.push_back(marks.drawn.last);
        std::printf("round %d: %d cards filled in %.1f ms after the list came; every card bound after %.1f ms, every "
                    "cover asked for after %.1f ms, at most %d requests at once; %d frames drawn taking %.1f ms, the "
                    "longest %.1f ms; the UI thread busy %.1f ms from the refresh on\n",
                    round + 1, CardCount, last - listed, marks.bound.last, marks.requests.last,
                    server.http().stats().peakInFlightRequests, frames.count, frames.totalMs, frames.longestMs, uiCpu);
        std::printf("round %d timeline, ms after the list came: %s; the covers came back to the UI thread in %llu "
                    "turns\n",
                    round + 1, marks.describe().c_str(),
                    static_cast<unsigned long long>(Shared::Services::ThumbnailPipeline::instance().handBacks() -
                                                    handBacksBefore));
        std::printf("round %d window on the monotonic clock: %.6f,%.6f\n", round + 1, windowStart,
                    monotonicSeconds());
        if (int(cardsWatched.size()) < CardCount)
            std::printf("round %d: only %lld cards were watched\n", round + 1,
                        static_cast<long long>(cardsWatched.size()));
        std::fflush(stdout);
        spinUntil([] { return false; }, 300ms);
    }
    std::printf("fill: median %.1f ms; the covers through the image service alone: median %.1f ms; ideal: median "
                "%.1f ms; the UI thread busy: median %.1f ms a fill\n",
                median(fills), median(serviceAlone), median(ideals), median(uiCpus));
    // Against the ideal's ten rounds back to back from the list's arrival: where the fill falls behind them.
    std::printf("fill timeline, medians of the last of each mark, ms after the list came: card bound %.1f, request "
                "%.1f, reply %.1f (the ideal's tenth round ends at %.1f), cover handed to its card %.1f, drawn %.1f\n",
                median(lastBound), median(lastRequest), median(lastReply), median(idealRounds), median(lastHanded),
                median(lastDrawn));
    std::printf("with the rating stars written as '*': fill median %.1f ms (%.2f of the ideal); the UI thread busy: "
                "median %.1f ms a fill\n",
                median(starlessFills), median(starlessFills) / median(ideals), median(starlessUiCpus));
    printBar("grid_200_vs_ideal", median(fills) / median(ideals), "<= 1.20");
    return 0;
}
