// The library's grid of archive cards in the program's own window (offscreen, in process), filling 200 cards
// with their covers from the fake server 20 ms away. The client keeps 20 connections to a server, so the best it
// can do is ten rounds of one request each and the decode of the last cover: that ideal is measured in the same
// run, from one request and one decode of a cover alone, through the same client and decoding routine.
#include "bench/support/ViewBench.h"

#include "Ui/Application.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace Tavrel;
using namespace Tavrel::Bench;

namespace {

constexpr int CardCount = 200;
constexpr int Connections = 20;
constexpr int Rounds = 5;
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

} // namespace

int main(int argc, char **argv)
{
    useFreshHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
    std::printf("bar: grid_200_vs_ideal = n/a (goal <= 1.5)\n");
    return 0;
}
