// Turning pages in the reader of the program's own window (in process) against the fake server's
// scans of 2 to 8 megapixels, 20 ms away. A turn is timed from the key event to the frame that shows the new
// spread. Beside it, in the same run: one request plus one decode of the same page, alone, through the same
// client and the same decoding routine, which is the least a turn onto a page nobody fetched yet can take.
#include "bench/support/ReaderDriver.h"
#include "bench/support/ViewBench.h"
#include "bench/support/ViewPlatform.h"

#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Ui/Application.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace Tavrel;
using namespace Tavrel::Bench;

namespace {

// The cold turn's ratio moves with each page's size and the machine's load: the median of fifteen.
constexpr int RoundCount = 15;
constexpr int PagesPerRound = 6;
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

struct Rounds
{
    bool ok = false;
    std::vector<double> prefetched;
    std::vector<double> cold;
    std::vector<double> fetchMs;
    std::vector<double> decodeMs;
    [[nodiscard]] double baseline() const { return median(fetchMs) + median(decodeMs); }
    // Each cold turn against its own page alone: pages differ in size, so a turn is set against its page only.
    [[nodiscard]] double coldRatio() const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < cold.size(); ++i)
            ratios.push_back(cold[i] / (fetchMs[i] + decodeMs[i]));
        return median(ratios);
    }
};

// Whether the program has asked the server for the page.
bool requested(Tools::FakeLanraragiServer &server, const QString &path)
{
    const QList<Tools::FakeRequest> log = server.http().requestLog();
    return std::any_of(log.cbegin(), log.cend(), [&path](const Tools::FakeRequest &request) {
        return QString::fromUtf8(request.target) == path;
    });
}

Rounds turnRounds(ReaderDriver &reader, Tools::FakeLanraragiServer &server, const Tools::FakeArchive &archive,
                  qreal ratio)
{
    Rounds out;
    // The page list as the reader gets it.
    const auto images = drive(Shared::Providers::ArchivesProvider::extractArchive(archive.id));
    if (!images || images->pages.size() < RoundCount * PagesPerRound + 2) {
        std::fprintf(stderr, "the archive's pages did not come\n");
        return out;
    }
    const QStringList pages = images->pages;
    if (!reader.host(archive)) {
        std::fprintf(stderr, "%s\n", qPrintable(reader.failure()));
        return out;
    }
    for (int round = 0; round < RoundCount; ++round) {
        // Opened at a page nobody asked for yet; opening fetches nothing ahead, so the next spread is cold.
        const int page = 2 + round * PagesPerRound;
        if (!reader.reopenAt(page)) {
            std::fprintf(stderr, "%s\n", qPrintable(reader.failure()));
            return out;
        }
        reader.settle();
        if (requested(server, pages.at(page + 1))) {
            std::fprintf(stderr, "the cold page was fetched before its turn\n");
            return out;
        }
        const double coldTurn = reader.turn(Qt::Key_Right);
        QSize decodeSize = reader.lastDecodeSize();
        // Every turn fetches the three spreads after it: the next one is waiting once the reader is quiet.
        reader.settle();
        if (!requested(server, pages.at(page + 2))) {
            std::fprintf(stderr, "the spread after the cold one was not fetched ahead\n");
            return out;
        }
        const double warmTurn = reader.turn(Qt::Key_Right);
        if (coldTurn < 0 || warmTurn < 0) {
            std::fprintf(stderr, "%s\n", qPrintable(reader.failure()));
            return out;
        }
        reader.settle();
        // The cold page again, alone: one request and one decode at the size the reader asked for.
        // One side is enough: the reader sets the height and lets the width follow.
        if (decodeSize.width() <= 0 && decodeSize.height() <= 0)
            decodeSize = QSize(0, int(WindowSize.height() * ratio));
        const Baseline alone = fetchAndDecode(pages.at(page + 1), decodeSize);
        if (alone.fetchMs < 0) {
            std::fprintf(stderr, "a page did not come or did not decode\n");
            return out;
        }
        out.cold.push_back(coldTurn);
        out.prefetched.push_back(warmTurn);
        out.fetchMs.push_back(alone.fetchMs);
        out.decodeMs.push_back(alone.decodeMs);
        std::printf("round %d: cold turn %.1f ms, prefetched turn %.1f ms; the cold page alone: request %.1f ms, "
                    "decode %.1f ms at %dx%d (%.2f)\n",
                    round + 1, coldTurn, warmTurn, alone.fetchMs, alone.decodeMs, decodeSize.width(),
                    decodeSize.height(), coldTurn / (alone.fetchMs + alone.decodeMs));
        std::fflush(stdout);
    }
    out.ok = true;
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    useFreshHome();
    const ViewPlatform platform(QSize(1280, 800));
    Ui::Application app(argc, argv);

    Tools::FakeLanraragiServer server(scanLibrary(2, RoundCount * PagesPerRound + 6, RoundCount * PagesPerRound + 6));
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

    auto settings = Shared::Services::Service::resolve<Shared::Services::SettingsService>();
    ReaderDriver reader(program, server);
    // As the program comes: the spread fades out before a turn and in after it. Then without that fade, which is
    // where the prefetched turn's time goes first.
    const Rounds withFade = turnRounds(reader, server, archives.at(0), ratio);
    settings->setPageChangeAnimation(false);
    const Rounds withoutFade = turnRounds(reader, server, archives.at(1), ratio);
    if (!withFade.ok || !withoutFade.ok)
        return 1;
    std::printf("without the page-change fade: prefetched turn median %.1f ms, cold turn median %.1f ms (%.2f of one "
                "request + one decode)\n",
                median(withoutFade.prefetched), median(withoutFade.cold),
                withoutFade.coldRatio());
    std::printf("as the program comes: prefetched turn median %.1f ms, cold turn median %.1f ms; one request + one "
                "decode: %.1f ms\n",
                median(withFade.prefetched), median(withFade.cold), withFade.baseline());
    printBar("page_turn_prefetched_ms", median(withFade.prefetched), "<= 16");
    printBar("page_turn_cold_vs_fetch_decode", withFade.coldRatio(), "<= 1.10");
    return 0;
}
