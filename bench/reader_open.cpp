// Opening an archive in the program's own window (offscreen, in process) with the reader opening on load, against
// the fake server's scans of 2 to 8 megapixels 20 ms away: from the archive tab's creation to the frame after which
// its first page was shown. Each round opens an archive nobody asked for yet, then closes its tab. Beside it, in
// the same run, the requests the opening needs at the least (the page list, then the first page) and the page's
// decode, alone, show what the views add.
#include "bench/support/ReaderDriver.h"
#include "bench/support/ViewBench.h"

#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/TabsService.h"
#include "Ui/Application.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace Tavrel;
using namespace Tavrel::Bench;

namespace {

constexpr int Rounds = 7;
const QSize WindowSize(1280, 800);

} // namespace

int main(int argc, char **argv)
{
    useFreshHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Ui::Application app(argc, argv);

    // Two archives a round: one for the reader, one for the same requests alone.
    Tools::FakeLanraragiServer server(scanLibrary(2 * Rounds, 8, 12));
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
    std::vector<double> least;
    for (int round = 0; round < Rounds; ++round) {
        const double open = reader.open(archives.at(2 * round));
        if (open < 0) {
            std::fprintf(stderr, "%s\n", qPrintable(reader.failure()));
            return 1;
        }
        const QSize decodeSize = reader.lastDecodeSize();
        reader.settle();
        if (auto current = tabs->currentTab())
            tabs->closeTab(current);
        spinUntil([] { return false; }, 500ms);

        // The same road without any view: the page list, the first page, its decode.
        const QString other = archives.at(2 * round + 1).id;
        QElapsedTimer clock;
        clock.start();
        const auto images = drive(Shared::Providers::ArchivesProvider::extractArchive(other));
        if (!images || images->pages.isEmpty()) {
            std::fprintf(stderr, "the page list did not come\n");
            return 1;
        }
        const QByteArray bytes = drive(fetchPage(images->pages.first()));
        const QImage image = drive(decodePage(bytes, decodeSize.isEmpty() ? QSize(0, WindowSize.height()) : decodeSize));
        const double alone = double(clock.nsecsElapsed()) / 1e6;
        if (image.isNull()) {
            std::fprintf(stderr, "the first page did not come or did not decode\n");
            return 1;
        }
        opens.push_back(open);
        least.push_back(alone);
        std::printf("round %d: tab to first page %.1f ms; page list + first page + decode alone %.1f ms\n",
                    round + 1, open, alone);
        std::fflush(stdout);
    }
    std::printf("tab to first page: median %.1f ms; the least road alone: median %.1f ms\n", median(opens),
                median(least));
    printBar("open_to_first_page_ms", median(opens), "<= 150");
    return 0;
}
