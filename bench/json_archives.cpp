// Decoding the library's archive list: an `api/archives` reply of 50 000 archives (about 32 MB), read into
// QList<Archive> through the JSON layer, against the parser's bare DOM parse of the same bytes in the same run.

#include "Shared/Json/Json.h"
#include "Shared/Models/Main/Archive.h"

#include <QByteArray>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

using Tavrel::Shared::Models::Main::Archive;
namespace Json = Tavrel::Shared::Json;

namespace {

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
        std::string filename = "[" + word(random, 3) + "] " + title + " (" + word(random, 2) + ")." + extension;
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

double g_parseRate = 0;
double g_decodeRate = 0;

using Clock = std::chrono::steady_clock;

// Bytes per second of one benchmark call, kept at its best over the calls the library makes. The body times
// its own work, so that freeing a decoded list (which a real caller keeps) stays out of the figure.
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
        if (!result.ok() || result->size() != ArchiveCount)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(result);
        return elapsed;
    });
}

// Alternating the two keeps both under the same machine conditions.
BENCHMARK(BM_BareDomParse)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_DecodeArchives)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_BareDomParse)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_DecodeArchives)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    std::printf("archives reply: %d archives, %.1f MB\n", ArchiveCount, double(reply().size()) / 1e6);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("bare DOM parse: %.0f MB/s, decode to QList<Archive>: %.0f MB/s\n", g_parseRate / 1e6,
                g_decodeRate / 1e6);
    const double ratio = g_parseRate > 0 ? g_decodeRate / g_parseRate : 0;
    std::printf("bar: json_records_decode_vs_parse = %.2f (goal >= 0.30)\n", ratio);
    return 0;
}
