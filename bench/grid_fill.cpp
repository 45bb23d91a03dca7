// The library's grid of archive cards in the program's own window (in process), filling 200 cards
// with their covers from the fake server 20 ms away. The client keeps 20 connections to a server, so the best it
// can do is ten rounds of one request each and the decode of the last cover: that ideal is measured in the same
// run, from one request and one decode of a cover alone, through the same client and decoding routine.
#include "bench/support/Covers.h"
#include "bench/support/ReaderDriver.h"
#include "bench/support/ViewBench.h"
#include "bench/support/ViewPlatform.h"

#include "Shared/Services/ImagesService.h"
#include "Shared/Services/Service.h"

#include "Ui/Application.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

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
    for (int round = 0; round < Rounds; ++round) {
        const Alone alone = oneCover(ids, QSize(0, 280));
        if (alone.requestMs < 0) {
            std::fprintf(stderr, "a cover did not come or did not decode\n");
            return 1;
        }
        const double ideal = double(CardCount) / Connections * alone.requestMs + alone.decodeMs;
        ideals.push_back(ideal);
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
    watch.setRoot([grid] { return grid; });
    // The refresh empties the list first and fills it when the server's answer is in: the fill starts then.
    double listed = -1;
    const auto onRows = [&] {
        if (listed < 0 && model->rowCount() > 0)
            listed = watch.now();
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, &watch, onRows);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &watch, onRows);
    auto images = Shared::Services::Service::resolve<Shared::Services::ImagesService>();

    std::vector<double> fills;
    std::vector<double> serviceAlone;
    std::vector<double> uiCpus;
    for (int round = 0; round < Rounds; ++round) {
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
        server.http().resetStats();
        server.http().clearRequestLog();
        listed = -1;
        const double cpuBefore = threadCpuMs();
        QMetaObject::invokeMethod(list, "refreshCommand");
        watch.resetFrames();
        double last = -1;
        // When the server had been asked for every cover: the rest of the fill is the client's own.
        double allAsked = -1;
        // When every card (its cover's image item) was there. Either mark stays -1 when the fill ended before a
        // look saw it.
        double allMade = -1;
        // The two breakdown marks walk the grid and copy the request log: every tenth tick, so that watching
        // them does not slow down the fill it times.
        int tick = 0;
        const bool filled = spinUntil(
            [&] {
                const bool look = ++tick % 10 == 0;
                if (look && allMade < 0 && listed >= 0 && FrameWatch::images(grid).size() >= CardCount)
                    allMade = watch.now();
                if (look && allAsked < 0) {
                    const QList<Tools::FakeRequest> log = server.http().requestLog();
                    const auto covers = std::count_if(log.cbegin(), log.cend(), [](const Tools::FakeRequest &r) {
                        return r.path.endsWith(QLatin1String("/thumbnail"));
                    });
                    if (covers >= CardCount)
                        allAsked = watch.now();
                }
                if (listed < 0)
                    return false;
                const int shown = watch.shownOnScreenAfter(listed, &last);
                return shown >= CardCount && shown >= watch.onScreenCount();
            },
            60s);
        if (!filled) {
            std::fprintf(stderr, "round %d: %d of %d covers shown\n", round + 1, watch.shownOnScreenAfter(listed, &last),
                         CardCount);
            return 1;
        }
        fills.push_back(last - listed);
        const double uiCpu = threadCpuMs() - cpuBefore;
        uiCpus.push_back(uiCpu);
        const FrameWatch::Frames frames = watch.frames();
        std::printf("round %d: %d cards filled in %.1f ms after the list came; every card made after %.1f ms, every "
                    "cover asked for after %.1f ms, at most %d requests at once; %d frames drawn taking %.1f ms, the "
                    "longest %.1f ms; the UI thread busy %.1f ms from the refresh on\n",
                    round + 1, CardCount, last - listed, allMade < 0 ? -1.0 : allMade - listed,
                    allAsked < 0 ? -1.0 : allAsked - listed,
                    server.http().stats().peakInFlightRequests, frames.count, frames.totalMs, frames.longestMs, uiCpu);
        std::fflush(stdout);
        spinUntil([] { return false; }, 300ms);
    }
    std::printf("fill: median %.1f ms; the covers through the image service alone: median %.1f ms; ideal: median "
                "%.1f ms; the UI thread busy: median %.1f ms a fill\n",
                median(fills), median(serviceAlone), median(ideals), median(uiCpus));
    printBar("grid_200_vs_ideal", median(fills) / median(ideals), "<= 1.20");
    return 0;
}
