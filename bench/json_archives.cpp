// Decoding the library's archive list: an `api/archives` reply of 50 000 archives (about 32 MB), read through
// the JSON layer, against the parser's bare DOM parse of the same bytes in the same run.
//
// The bar is the JSON layer's: the archive's twelve server members with their converters, as Archive declares
// them, without Archive's after-read step (the tag parse), which archives_decode.cpp measures with the record.

#include "Shared/Converters/ArchiveNewConverter.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/TocEntry.h"

#include <QByteArray>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <string>
#include <vector>

using Tavrel::Shared::Models::Main::TocEntry;
namespace Json = Tavrel::Shared::Json;

namespace {

// Archive's server members and field table, without its after-read step.
struct ServerArchive
{
    QString arcid;
    bool isnew = false;
    QString extension;
    QString tags;
    QString title;
    int pagecount = 0;
    int progress = 0;
    qint64 lastreadtime = 0;
    qint64 size = 0;
    QString filename;
    QString summary;
    QList<TocEntry> toc;

    static const Json::Fields<ServerArchive> &jsonFields()
    {
        static const Json::Fields<ServerArchive> fields{
            Json::field("arcid", &ServerArchive::arcid),
            Json::field("isnew", &ServerArchive::isnew, Tavrel::Shared::Converters::ArchiveNewConverter{}),
            Json::field("extension", &ServerArchive::extension),
            Json::field("tags", &ServerArchive::tags),
            Json::field("title", &ServerArchive::title),
            Json::field("pagecount", &ServerArchive::pagecount),
            Json::field("progress", &ServerArchive::progress),
            Json::field("lastreadtime", &ServerArchive::lastreadtime),
            Json::field("size", &ServerArchive::size),
            Json::field("filename", &ServerArchive::filename),
            Json::field("summary", &ServerArchive::summary),
            Json::field("toc", &ServerArchive::toc),
        };
        return fields;
    }
};

constexpr int ArchiveCount = 50000;

// A small fixed generator: the same reply on every machine and every run.
class Random
{
public:
    std::uint64_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    int below(int bound) { return int(next() % std::uint64_t(bound)); }

private:
    std::uint64_t m_state = 0x9E3779B97F4A7C15ull;
};

const char *const syllables[] = {"ka", "shi", "ro", "mi", "na", "to", "ha", "ru", "yo", "ki", "sa", "no", "ta",
                                 "ri", "ne", "mo", "su", "ai", "ko", "ya"};
const char *const namespaces[] = {"artist", "group", "parody", "character", "female", "male", "misc", "series"};
const char *const extensions[] = {"zip", "cbz", "rar", "cbr", "7z", "pdf"};
// Some titles and summaries carry Japanese text, as real libraries do.
const char *const japanese[] = {"\xe3\x81\x82\xe3\x81\x8a\xe3\x81\x84\xe3\x81\x9d\xe3\x82\x89",
                                "\xe6\x98\x9f\xe3\x81\xae\xe5\xb0\x8f\xe5\xbe\x84",
                                "\xe5\xa4\x8f\xe3\x81\xae\xe7\xb5\x82\xe3\x82\x8f\xe3\x82\x8a"};

std::string word(Random &random, int syllableCount)
{
    std::string text;
    for (int i = 0; i < syllableCount; ++i)
        text += syllables[random.below(20)];
    return text;
}

std::string words(Random &random, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += word(random, 2 + random.below(3));
    }
    return text;
}

QByteArray generateReply()
{
    Random random;
    std::string json;
    json.reserve(34u << 20);
    json += '[';
    for (int i = 0; i < ArchiveCount; ++i) {
        if (i > 0)
            json += ',';
        char id[41];
        for (int k = 0; k < 40; k += 16)
            std::snprintf(id + k, sizeof(id) - size_t(k), "%016llx", static_cast<unsigned long long>(random.next()));
        id[40] = '\0';

        std::string tags;
        const int tagCount = 6 + random.below(9);
        for (int t = 0; t < tagCount; ++t) {
            if (t > 0)
                tags += ", ";
            tags += namespaces[random.below(8)];
            tags += ':';
            tags += words(random, 1 + random.below(2));
        }
        tags += ", language:english, date_added:" + std::to_string(1500000000 + random.below(200000000));
        tags += ", source:https://example.org/g/" + std::to_string(100000 + random.below(900000)) + "/";

        std::string title = random.below(5) == 0 ? std::string(japanese[random.below(3)]) + ' ' + words(random, 3)
                                                 : words(random, 3 + random.below(5));
        const std::string extension = extensions[random.below(6)];
        // Appended piece by piece: g++ 12 at -O3 warns falsely about `"literal" + std::string&&`.
        std::string filename = "[";
        filename += word(random, 3);
        filename += "] ";
        filename += title;
        filename += " (";
        filename += word(random, 2);
        filename += ").";
        filename += extension;
        const int pages = 8 + random.below(300);

        json += "{\"arcid\":\"";
        json += id;
        json += "\",\"isnew\":";
        json += random.below(4) == 0 ? "true" : "false";
        json += ",\"extension\":\"" + extension + "\"";
        json += ",\"tags\":\"" + tags + "\"";
        json += ",\"title\":\"" + title + "\"";
        json += ",\"pagecount\":" + std::to_string(pages);
        json += ",\"progress\":" + std::to_string(random.below(pages));
        json += ",\"lastreadtime\":" + std::to_string(random.below(3) == 0 ? 0 : 1600000000 + random.below(100000000));
        json += ",\"size\":" + std::to_string(1000000 + random.below(400000000));
        json += ",\"filename\":\"" + filename + "\"";
        switch (random.below(4)) {
        case 0:
            json += ",\"summary\":null";
            break;
        case 1:
            json += ",\"summary\":\"\"";
            break;
        default:
            json += ",\"summary\":\"" + words(random, 10 + random.below(30)) + " \\\"" + word(random, 3)
                    + "\\\" \\u00e9" + "\"";
            break;
        }
        json += ",\"toc\":[";
        if (random.below(5) == 0) {
            const int chapters = 1 + random.below(4);
            for (int c = 0; c < chapters; ++c) {
                if (c > 0)
                    json += ',';
                json += "{\"name\":\"" + words(random, 2) + "\",\"page\":" + std::to_string(1 + c * 10) + "}";
            }
        }
        json += "]}";
    }
    json += ']';
    return QByteArray(json.data(), qsizetype(json.size()));
}

const QByteArray &reply()
{
    static const QByteArray bytes = generateReply();
    return bytes;
}

// The thread's CPU time: work done, not the time spent waiting for a core while the machine is busy with other
// things (page faults and other kernel work on the thread's behalf are counted).
double cpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double seconds(double start)
{
    return cpuNow() - start;
}

// The parser is kept from parse to parse, as the JSON layer keeps its thread's parser.
simdjson::dom::parser &bareParser()
{
    static simdjson::dom::parser parser;
    return parser;
}

double parseOnce(benchmark::State &state, const QByteArray &bytes)
{
    const double start = cpuNow();
    simdjson::dom::element root;
    if (bareParser().parse(bytes.constData(), size_t(bytes.size())).get(root) != simdjson::SUCCESS)
        state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
    return seconds(start);
}

// Times the decode alone: freeing the list (which a real caller keeps) happens after the clock stops.
template<typename Record>
double decodeOnce(benchmark::State &state, const QByteArray &bytes)
{
    const double start = cpuNow();
    auto result = Json::read<QList<Record>>(bytes);
    const double elapsed = seconds(start);
    if (!result.ok() || result->size() != ArchiveCount)
        state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(result);
    return elapsed;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double fastest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

std::vector<double> g_parseTimes;
std::vector<double> g_decodeTimes;

void BM_BareDomParse(benchmark::State &state)
{
    for (auto _ : state) {
        const double elapsed = parseOnce(state, reply());
        state.SetIterationTime(elapsed);
        g_parseTimes.push_back(elapsed);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * reply().size());
}

void BM_DecodeServerMembers(benchmark::State &state)
{
    for (auto _ : state) {
        const double elapsed = decodeOnce<ServerArchive>(state, reply());
        state.SetIterationTime(elapsed);
        g_decodeTimes.push_back(elapsed);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * reply().size());
}

// Each in its steady state, taken in turns so that both meet the same machine conditions. The bar compares the
// fastest iteration of each: on a shared machine noise only ever adds time, to either side. The medians are
// printed beside it.
BENCHMARK(BM_BareDomParse)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_DecodeServerMembers)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_BareDomParse)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_DecodeServerMembers)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_BareDomParse)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_DecodeServerMembers)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    // Warm against warm: the parser keeps its buffers from one iteration to the next, so the decoded lists'
    // memory stays with the process too. Otherwise glibc hands it back to the system after every list and the
    // decode alone would be timed on fresh, zero-filled pages.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::printf("archives reply: %d archives, %.1f MB\n", ArchiveCount, double(reply().size()) / 1e6);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double size = double(reply().size());
    const auto rate = [size](double elapsed) { return elapsed > 0 ? size / elapsed / 1e6 : 0; };
    std::printf("bare DOM parse %.0f MB/s, JSON layer decode of the server members %.0f MB/s (medians %.0f and %.0f)\n",
                rate(fastest(g_parseTimes)), rate(fastest(g_decodeTimes)), rate(median(g_parseTimes)),
                rate(median(g_decodeTimes)));
    const double decodeTime = fastest(g_decodeTimes);
    std::printf("bar: json_records_decode_vs_parse = %.2f (goal >= 0.30)\n",
                decodeTime > 0 ? fastest(g_parseTimes) / decodeTime : 0);
    return 0;
}
