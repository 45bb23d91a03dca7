// Reading the library's archive list as the client does: an `api/archives` reply of 50 000 archives decoded into
// QList<Archive>, tag groups, clean tags, ratings and date texts included, against the parser's bare DOM parse
// of the same bytes in the same run. Also reports the resident memory that the decoded list holds.

#include "bench/ArchivesReply.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/Archive.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using Tavrel::Shared::Models::Main::Archive;
namespace Json = Tavrel::Shared::Json;

namespace {

using ArchivesReply::ArchiveCount;
using ArchivesReply::reply;

double g_parseRate = 0;
double g_decodeRate = 0;

using Clock = std::chrono::steady_clock;

// Bytes per second, the best over the calls; each call times its own work, so freeing a decoded list (which a
// real caller keeps) stays out of the figure.
template<typename Body>
void measure(benchmark::State &state, double &bestRate, Body body)
{
    const QByteArray &bytes = reply();
    double seconds = 0;
    for (auto _ : state) {
        const double elapsed = body(bytes);
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    if (state.iterations() >= 3 && seconds > 0)
        bestRate = std::max(bestRate, double(state.iterations()) * double(bytes.size()) / seconds);
}

void BM_BareDomParse(benchmark::State &state)
{
    simdjson::dom::parser parser;
    measure(state, g_parseRate, [&](const QByteArray &bytes) {
        const auto start = Clock::now();
        simdjson::dom::element root;
        if (parser.parse(bytes.constData(), size_t(bytes.size())).get(root) != simdjson::SUCCESS)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
        return std::chrono::duration<double>(Clock::now() - start).count();
    });
}

void BM_DecodeArchives(benchmark::State &state)
{
    measure(state, g_decodeRate, [&](const QByteArray &bytes) {
        const auto start = Clock::now();
        auto result = Json::read<QList<Archive>>(bytes);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (!result.ok() || result->size() != ArchiveCount || result->first().rating < -1)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(result);
        return elapsed;
    });
}

double g_parseTagsSeconds = 0;

// The tag parse alone, over records already decoded: its share of the decode above.
void BM_ParseTags(benchmark::State &state)
{
    auto result = Json::read<QList<Archive>>(reply());
    if (!result.ok()) {
        state.SkipWithError("decode failed");
        return;
    }
    QList<Archive> &archives = result.value();
    double best = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (Archive &archive : archives)
            archive.updateTags();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
        best = best == 0 ? elapsed : std::min(best, elapsed);
    }
    g_parseTagsSeconds = best;
}

BENCHMARK(BM_BareDomParse)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_DecodeArchives)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_BareDomParse)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_DecodeArchives)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_ParseTags)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();

// Resident set from /proc, in bytes (current, or the high-water mark).
double residentBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key(field);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() * 1024;
    }
    return 0;
}

// Memory of the decoded list alone: resident size with the list held, less that before decoding (reply and
// parser's buffers already in place and the allocator trimmed), and the process's high-water mark over it.
void measureMemory(double &listBytes, double &peakBytes)
{
    const QByteArray &bytes = reply();
    {
        auto warm = Json::read<QList<Archive>>(bytes);
        benchmark::DoNotOptimize(warm);
    }
    malloc_trim(0);
    const double before = residentBytes("VmRSS:");
    auto result = Json::read<QList<Archive>>(bytes);
    benchmark::DoNotOptimize(result);
    listBytes = residentBytes("VmRSS:") - before;
    peakBytes = residentBytes("VmHWM:");
}

} // namespace

int main(int argc, char **argv)
{
    std::printf("archives reply: %d archives, %.1f MB\n", ArchiveCount, double(reply().size()) / 1e6);
    double listBytes = 0;
    double peakBytes = 0;
    measureMemory(listBytes, peakBytes);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("bare DOM parse: %.0f MB/s, decode to QList<Archive> with derived members: %.0f MB/s\n",
                g_parseRate / 1e6, g_decodeRate / 1e6);
    const double ratio = g_parseRate > 0 ? g_decodeRate / g_parseRate : 0;
    std::printf("bar: archives_decode_vs_parse = %.2f (goal >= 0.30)\n", ratio);
    std::printf("info: archives_tag_parse_us_per_archive = %.2f\n", g_parseTagsSeconds * 1e6 / ArchiveCount);
    std::printf("info: archives_decoded_list_rss_mb = %.1f\n", listBytes / 1e6);
    std::printf("info: archives_decoded_peak_rss_mb = %.1f\n", peakBytes / 1e6);
    return 0;
}
