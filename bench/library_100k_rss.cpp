// The program's resident memory once it has loaded the index of a library the size real users keep (100 000
// archives, about 20 tags each from a vocabulary of 100 000) and shows the library: the whole window in this
// process, offscreen, against the fake server in a process of its own so that the server's copy of the library
// is not counted. Besides the bar it prints the memory before connecting and after the index, and the heap in use
// at each step of the load, to give the cost per archive of what grows with the library: the window's own cost is
// left out by counting from the moment it is loaded, before the profile connects. Then forced refreshes of the
// index, timed from the UI thread.
#include "bench/support/ReaderDriver.h"
#include "bench/support/ViewBench.h"

#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/Service.h"

#include "Ui/Application.h"
#include "Ui/Views/Controls/TagSuggestionIndex.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <vector>

using namespace Tavrel;
using namespace Tavrel::Bench;

namespace {

constexpr int ArchiveCount = 100000;
constexpr int RefreshRounds = 3;

double residentMib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression line(QStringLiteral("^VmRSS:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024 : -1;
}

// What the allocator has handed out and not had back, in all its arenas: unlike the resident size, it does not
// count what was freed and is kept for later.
double heapMib()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024 * 1024);
}

double bytesEach(double mib, qsizetype count)
{
    return count > 0 ? mib * 1024 * 1024 / static_cast<double>(count) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every run writes a profile's index cache of some 80 MB; it goes with the run.
    useFreshHome();
    Ui::Application application(argc, argv);

    const QString key = QStringLiteral("bench-key");
    QProcess server;
    server.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/tavrel-fake-server"));
    server.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--archives"),
                         QString::number(ArchiveCount), QStringLiteral("--tag-vocabulary"),
                         QString::number(ArchiveCount), QStringLiteral("--on-demand"), QStringLiteral("--api-key"),
                         key});
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start();
    QUrl base;
    spinUntil([&] {
        server.waitForReadyRead(50);
        static QByteArray seen;
        seen += server.readAllStandardOutput();
        const QRegularExpressionMatch address =
            QRegularExpression(QStringLiteral("Address: (\\S+)")).match(QString::fromUtf8(seen));
        if (address.hasMatch())
            base = QUrl(address.captured(1));
        return base.isValid() || server.state() == QProcess::NotRunning;
    }, std::chrono::seconds(120));
    if (!base.isValid()) {
        std::fprintf(stderr, "the fake server did not start\n");
        return 1;
    }

    int status = 0;
    {
        const double bare = residentMib();
        const double bareHeap = heapMib();
        // The heap once the window is loaded, and once the index and the tag statistics are put in place (their
        // cache files are still being written then).
        double windowHeap = -1;
        double windowResident = -1;
        double loadedHeap = -1;
        ProgramWindow program;
        const auto watchLoad = [&windowHeap, &windowResident, &loadedHeap] {
            windowHeap = heapMib();
            windowResident = residentMib();
            auto service = Shared::Services::Service::resolve<Shared::Services::ArchivesService>();
            if (!service)
                return;
            QObject::connect(service.get(), &Shared::Services::ArchivesService::tagStatsChanged, service.get(),
                             [&loadedHeap, loaded = service.get()] {
                if (loadedHeap < 0 && !loaded->tagStats().isEmpty() && loaded->archives()->size() == ArchiveCount)
                    loadedHeap = heapMib();
            });
        };
        if (!program.start(base, key, QSize(1280, 800), watchLoad))
            status = 1;
        QQuickItem *grid = nullptr;
        if (status == 0) {
            spinUntil([&] {
                QQuickItem *list = FrameWatch::findType(program.window()->contentItem(), "ArchiveListView");
                grid = list ? FrameWatch::findType(list, "QQuickGridView") : nullptr;
                return grid && grid->property("count").toInt() > 0;
            }, std::chrono::seconds(120));
        }
        auto archives = Shared::Services::Service::resolve<Shared::Services::ArchivesService>();
        const qsizetype loaded = archives && archives->archives() ? archives->archives()->size() : 0;
        if (status == 0 && (!grid || loaded != ArchiveCount)) {
            std::fprintf(stderr, "the library did not show (%lld archives in the index)\n",
                         static_cast<long long>(loaded));
            status = 1;
        }
        if (status == 0) {
            // Let the covers of the first cards and whatever the load left for later settle.
            spinUntil([] { return false; }, std::chrono::seconds(3));
            const double shown = residentMib();
            const double shownHeap = heapMib();
            const qsizetype tagCount = archives->tagStats().size();
            std::printf("resident: %.1f MiB before connecting, %.1f MiB with %d archives and %lld tags shown "
                        "(%.0f bytes an archive above the process before connecting)\n",
                        bare, shown, ArchiveCount, static_cast<long long>(tagCount),
                        (shown - bare) * 1024 * 1024 / ArchiveCount);
            std::printf("heap in use: %.1f MiB before connecting, %.1f MiB with the window loaded (%.1f MiB resident), "
                        "%.1f MiB with the index and the tag statistics in place (%.0f bytes an archive above the "
                        "loaded window, their cache files not yet written), %.1f MiB with the library shown (%.0f "
                        "bytes an archive)\n",
                        bareHeap, windowHeap, windowResident, loadedHeap,
                        bytesEach(loadedHeap - windowHeap, ArchiveCount), shownHeap,
                        bytesEach(shownHeap - windowHeap, ArchiveCount));
            // What the allocator holds freed but has not given back, told apart from what is in use.
            malloc_trim(0);
            std::printf("resident after the allocator gives back what is free: %.1f MiB\n", residentMib());
            printBar("library_100k_rss_mib", shown, "<= 400");

            // The search box makes its suggestion index on the first keystroke and keeps it; made here from the
            // same statistics, it costs what the box's would.
            const double beforeSuggestions = heapMib();
            auto suggestions = std::make_unique<const Ui::Views::Controls::TagSuggestionIndex>(archives->tagStats());
            const double suggestionsMib = heapMib() - beforeSuggestions;
            std::printf("the search box's suggestion index over %lld tags: %.1f MiB (%.0f bytes a tag)\n",
                        static_cast<long long>(tagCount), suggestionsMib, bytesEach(suggestionsMib, tagCount));
            // For a heap profiler: what is held at the bar's moment, and the suggestion index, is what the process
            // leaves unfreed.
            if (qEnvironmentVariableIsSet("TAVREL_BENCH_EXIT_AT_BAR")) {
                server.terminate();
                server.waitForFinished(5000);
                std::fflush(stdout);
                std::_Exit(status);
            }
            suggestions.reset();

            // Forced refreshes of the whole index, with a timer on this (the UI) thread: the longest gap between
            // its ticks beyond its interval is the longest the thread was kept from its events. Each is followed
            // by the same timer over as long a time with nothing to do: on a loaded machine the thread, woken on
            // time, waits for a core for some milliseconds, which no change to the program takes away.
            std::vector<double> stalls;
            std::vector<double> idles;
            for (int round = 0; round < RefreshRounds; ++round) {
                QElapsedTimer refresh;
                refresh.start();
                stalls.push_back(longestUiBlockMs([&] { drive(archives->reloadArchives(true)); }));
                const qint64 refreshMs = refresh.elapsed();
                idles.push_back(longestUiBlockMs(
                    [&] { spinUntil([] { return false; }, std::chrono::milliseconds(refreshMs)); }));
                std::printf("forced refresh of %lld archives: %lld ms, longest UI-thread block %.1f ms (%.1f ms "
                            "over as long a time with nothing to do)\n",
                            static_cast<long long>(archives->archives()->size()), static_cast<long long>(refreshMs),
                            stalls.back(), idles.back());
            }
            const double stallMs = median(stalls);
            std::printf("median of %d rounds: %.1f ms refreshing, %.1f ms with nothing to do\n", RefreshRounds,
                        stallMs, median(idles));
            printBar("index_refresh_100k_ui_stall_ms", stallMs, "<= 8");
        }
    }
    server.terminate();
    server.waitForFinished(5000);
    return status;
}
