// Thirty one-second requests at once through HttpClient against the in-process fake server: with twenty
// connections per host they finish in two rounds, about two seconds; a pool of six would need five.
#include "Shared/Http/HttpClient.h"
#include "tools/FakeServer/FakeHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Tavrel::Shared::Http;
using namespace Tavrel::Tools;
using namespace std::chrono_literals;

namespace {

FakeHttpServer *g_server = nullptr;
double g_parallelSeconds = 0;

QUrl address(const QString &path)
{
    return g_server->baseUrl().resolved(QUrl(path));
}

// Returns false (and reports it) when any request failed.
bool runBatch(HttpClient &client, const QString &path, int count, benchmark::State &state)
{
    QList<QFuture<HttpResponse>> futures;
    futures.reserve(count);
    for (int i = 0; i < count; ++i)
        futures.append(client.send(HttpRequest(address(path))));
    for (auto &future : futures) {
        const HttpResponse response = future.result();
        if (response.status != 200) {
            state.SkipWithError(response.error.isEmpty() ? "unexpected status" : qPrintable(response.error));
            return false;
        }
    }
    return true;
}

void BM_Parallel30x1s(benchmark::State &state)
{
    for (auto _ : state) {
        // A fresh pool each time, so every round pays for its connections as the first page load does.
        HttpClient client;
        QElapsedTimer clock;
        clock.start();
        if (!runBatch(client, QStringLiteral("/slow"), 30, state))
            return;
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        g_parallelSeconds = std::max(g_parallelSeconds, seconds);
    }
    state.counters["peak_in_flight"] = g_server->stats().peakInFlightRequests;
}
BENCHMARK(BM_Parallel30x1s)->Iterations(1)->Repetitions(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// Small replies over warm connections: the cost of one exchange through the network thread.
void BM_SmallRequests(benchmark::State &state)
{
    HttpClient client;
    runBatch(client, QStringLiteral("/small"), 20, state);
    for (auto _ : state) {
        if (!runBatch(client, QStringLiteral("/small"), 20, state))
            return;
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_SmallRequests)->MinTime(0.5)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FakeHttpServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the fake server could not listen\n");
        return 1;
    }
    server.route("GET", QStringLiteral("/slow"), [](const FakeRequest &) { return FakeResponse::json("{}"); });
    server.route("GET", QStringLiteral("/small"), [](const FakeRequest &) { return FakeResponse::json("{}"); });
    Fault slow;
    slow.delay = 1s;
    server.addFault("GET", QStringLiteral("/slow"), slow);
    g_server = &server;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_parallelSeconds == 0) {
        // Filtered out of this run: measure once directly, so the line below always holds a real figure.
        HttpClient client;
        QElapsedTimer clock;
        clock.start();
        QList<QFuture<HttpResponse>> futures;
        for (int i = 0; i < 30; ++i)
            futures.append(client.send(HttpRequest(address(QStringLiteral("/slow")))));
        for (auto &future : futures)
            future.waitForFinished();
        g_parallelSeconds = double(clock.nsecsElapsed()) / 1e9;
    }
    std::printf("bar: http_parallel_30x1s_seconds = %.3f (goal <= 2.5)\n", g_parallelSeconds);
    return 0;
}
