// Opening an archive in the program's own window (in process) with the reader opening on load, against
// the fake server's scans of 2 to 8 megapixels 20 ms away: from the archive tab's creation to the frame after which
// its first page was shown. Each round opens an archive nobody asked for yet, then closes its tab. After it, in
// the same round, the ideal for that archive: what the opening needs at the least, one after the other, through
// the same client and decoding routine (the page list from the same endpoint, the first page's request, its
// decode at the size the reader decoded it at) plus one frame of the same window.
#include "bench/support/ReaderDriver.h"
#include "bench/support/ViewBench.h"
#include "bench/support/ViewPlatform.h"

#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/TabsService.h"
#include "Ui/Application.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace Tavrel;
using namespace Tavrel::Bench;

namespace {

constexpr int Rounds = 15;
constexpr int FrameIntervals = 30;
const QSize WindowSize(1280, 800);

} // namespace

int main(int argc, char **argv)
{
    useFreshHome();
    const ViewPlatform platform(QSize(1280, 800));
    Ui::Application app(argc, argv);

    Tools::FakeLanraragiServer server(scanLibrary(Rounds, 8, 12));
    if (!server.start()) {
        std::fprintf(stderr, "the fake server could not listen\n");
        return 1;
    }
    const QList<Tools::FakeArchive> archives = server.library().archives();
    makeFiles(server, archives);

    ProgramWindow program;
    if (!program.start(server, WindowSize))
        return 1;
    auto tabs = Shared::Services::Service::resolve<Shared::Services::TabsService>();

    ReaderDriver reader(program, server);
    std::vector<double> opens;
    std::vector<double> ideals;
    std::vector<double> ratios;
    for (int round = 0; round < Rounds; ++round) {
        const Tools::FakeArchive &archive = archives.at(round);
        const double open = reader.open(archive);
        if (open < 0) {
            std::fprintf(stderr, "%s\n", qPrintable(reader.failure()));
            return 1;
        }
        const QSize decodeSize = reader.lastDecodeSize();
        reader.settle();
        if (auto current = tabs->currentTab())
            tabs->closeTab(current);
        spinUntil([] { return false; }, 500ms);
        if (decodeSize.width() <= 0 && decodeSize.height() <= 0) {
            std::fprintf(stderr, "the first page was shown without a size\n");
            return 1;
        }

        // The same archive's road without any view: the page list, the first page, its decode.
        QElapsedTimer clock;
        clock.start();
        const auto images = drive(Shared::Providers::ArchivesProvider::extractArchive(archive.id));
        if (!images || images->pages.isEmpty()) {
            std::fprintf(stderr, "the page list did not come\n");
            return 1;
        }
        const double listed = double(clock.nsecsElapsed()) / 1e6;
        const QByteArray bytes = drive(fetchPage(images->pages.first()));
        const double fetched = double(clock.nsecsElapsed()) / 1e6;
        const QImage image = drive(decodePage(bytes, decodeSize));
        const double decoded = double(clock.nsecsElapsed()) / 1e6;
        if (image.isNull()) {
            std::fprintf(stderr, "the first page did not come or did not decode\n");
            return 1;
        }
        const double frame = reader.watch().frameInterval(FrameIntervals);
        if (frame < 0) {
            std::fprintf(stderr, "the window drew too few frames to time one\n");
            return 1;
        }
        const double ideal = decoded + frame;
        opens.push_back(open);
        ideals.push_back(ideal);
        ratios.push_back(open / ideal);
        std::printf("round %d: tab to first page %.1f ms; ideal %.1f ms (page list %.1f, first page %.1f, decode %.1f "
                    "at %dx%d, one frame %.1f): %.2f\n",
                    round + 1, open, ideal, listed, fetched - listed, decoded - fetched, image.width(),
                    image.height(), frame, open / ideal);
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("tab to first page: median %.1f ms; ideal: median %.1f ms; ratios from %.2f to %.2f\n", median(opens),
                median(ideals), ratios.front(), ratios.back());
    printBar("open_to_first_page_vs_ideal", median(ratios), "<= 1.25");
    return 0;
}
