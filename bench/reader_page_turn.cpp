// Turning pages in the reader of the program's own window (offscreen, in process) against the fake server's
// scans of 2 to 8 megapixels, 20 ms away. A turn is timed from the key event to the frame that shows the new
// spread. Beside it, in the same run: one request plus one decode of the same page, alone, through the same
// client and the same decoding routine, which is the least a turn onto a page nobody fetched yet can take.
#include "bench/support/ViewBench.h"

#include "Shared/Providers/ArchivesProvider.h"
#include "Ui/Application.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace Tavrel;
using namespace Tavrel::Bench;

namespace {

constexpr int Rounds = 7;
const QSize WindowSize(1280, 800);

struct Baseline
{
    double fetchMs = 0;
    double decodeMs = 0;
};

// One request and one decode of the page, each timed alone.
Baseline fetchAndDecode(const QString &path, QSize decodeSize)
{
    QElapsedTimer clock;
    clock.start();
    const QByteArray bytes = drive(fetchPage(path));
    Baseline out;
    out.fetchMs = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    const QImage image = drive(decodePage(bytes, decodeSize));
    out.decodeMs = double(clock.nsecsElapsed()) / 1e6;
    if (bytes.isEmpty() || image.isNull())
        return {-1, -1};
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    useFreshHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Ui::Application app(argc, argv);

    Tools::FakeLanraragiServer server(scanLibrary(3, 40, 48));
    if (!server.start()) {
        std::fprintf(stderr, "the fake server could not listen\n");
        return 1;
    }
    const QList<Tools::FakeArchive> archives = server.library().archives();
    std::printf("making the scans of %lld archives...\n", static_cast<long long>(archives.size()));
    std::fflush(stdout);
    makeFiles(server, archives);

    ProgramWindow program;
    if (!program.start(server, WindowSize))
        return 1;
    const qreal ratio = program.window()->effectiveDevicePixelRatio();

    // The page list as the reader gets it.
    const Tools::FakeArchive &archive = archives.first();
    const auto images = drive(Shared::Providers::ArchivesProvider::extractArchive(archive.id));
    if (!images || images->pages.isEmpty()) {
        std::fprintf(stderr, "the archive's pages did not come\n");
        return 1;
    }
    const QStringList pages = images->pages;
    // A page fit to the window's height, as a reader shows it.
    const QSize decodeSize(0, int(WindowSize.height() * ratio));

    std::vector<double> fetchMs;
    std::vector<double> decodeMs;
    for (int round = 0; round < Rounds; ++round) {
        const Baseline alone = fetchAndDecode(pages.at(round % pages.size()), decodeSize);
        if (alone.fetchMs < 0) {
            std::fprintf(stderr, "a page did not come or did not decode\n");
            return 1;
        }
        fetchMs.push_back(alone.fetchMs);
        decodeMs.push_back(alone.decodeMs);
    }
    const double baseline = median(fetchMs) + median(decodeMs);
    std::printf("one page alone: request %.1f ms, decode %.1f ms (median of %d)\n", median(fetchMs),
                median(decodeMs), Rounds);

    std::printf("one request + one decode: %.1f ms\n", baseline);
    return 0;
}
