// Reading the library's archive list as the client does: an `api/archives` reply of 50 000 archives decoded into
// QList<Archive>, after-read step (tag parse and progress fix) included, against the parser's bare DOM parse of
// the same bytes in the same run (see ParseRounds). Also reports the resident memory that the decoded list holds,
// and what making the tag groups and clean tags of every record costs when they are shown.

#include "bench/support/ParseRounds.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/Archive.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

using Tavrel::Shared::Models::Main::Archive;
namespace Json = Tavrel::Shared::Json;

namespace {

constexpr int ArchiveCount = 50000;

// Fixed seed: the same reply on every machine and every run.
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
    std::uint64_t m_state = 0x2545F4914F6CDD1Dull;
};

const char *const syllables[] = {"ka", "shi", "ro", "mi", "na", "to", "ha", "ru", "yo", "ki", "sa", "no", "ta",
                                 "ri", "ne", "mo", "su", "ai", "ko", "ya", "ga", "be", "zu", "pi"};
constexpr int SyllableCount = int(std::size(syllables));
// Weighted like a real library: many artists and characters, a few series.
const char *const namespaces[] = {"artist", "artist", "group", "parody", "character", "character", "female",
                                  "female", "female", "male", "misc", "series", "circle", "event"};
constexpr int NamespaceCount = int(std::size(namespaces));
const char *const extensions[] = {"zip", "cbz", "cbz", "rar", "cbr", "7z", "pdf", "epub"};
const char *const japanese[] = {"\xe3\x81\x82\xe3\x81\x8a\xe3\x81\x84\xe3\x81\x9d\xe3\x82\x89",
                                "\xe6\x98\x9f\xe3\x81\xae\xe5\xb0\x8f\xe5\xbe\x84",
                                "\xe5\xa4\x8f\xe3\x81\xae\xe7\xb5\x82\xe3\x82\x8f\xe3\x82\x8a"};
const char *const star = "\xe2\xad\x90";

std::string word(Random &random, int syllableCount)
{
    std::string text;
    for (int i = 0; i < syllableCount; ++i)
        text += syllables[random.below(SyllableCount)];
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

std::string tagsText(Random &random)
{
    std::string tags;
    const int count = 8 + random.below(16);
    for (int t = 0; t < count; ++t) {
        if (!tags.empty())
            tags += ", ";
        // A few bare tags, as older libraries have.
        if (random.below(12) != 0) {
            tags += namespaces[random.below(NamespaceCount)];
            tags += ':';
        }
        tags += words(random, 1 + random.below(3));
    }
    tags += ", language:" + std::string(random.below(3) == 0 ? "japanese" : "english");
    tags += ", date_added:" + std::to_string(1400000000 + random.below(330000000));
    if (random.below(3) == 0) {
        tags += ", rating:";
        for (int s = 1 + random.below(5); s > 0; --s)
            tags += star;
    }
    if (random.below(2) == 0)
        tags += ", source:https://example.org/g/" + std::to_string(100000 + random.below(900000)) + "/"
                + word(random, 5) + "/";
    return tags;
}

QByteArray generateReply()
{
    Random random;
    std::string json;
    json.reserve(48u << 20);
    json += '[';
    for (int i = 0; i < ArchiveCount; ++i) {
        if (i > 0)
            json += ',';
        char id[41];
        for (int k = 0; k < 40; k += 16)
            std::snprintf(id + k, sizeof(id) - size_t(k), "%016llx", static_cast<unsigned long long>(random.next()));
        id[40] = '\0';

        const std::string title = random.below(5) == 0
                                      ? std::string(japanese[random.below(3)]) + ' ' + words(random, 3)
                                      : words(random, 3 + random.below(7));
        const std::string extension = extensions[random.below(int(std::size(extensions)))];
        const int pages = 8 + random.below(300);

        json += "{\"arcid\":\"";
        json += id;
        json += "\",\"isnew\":";
        json += random.below(4) == 0 ? "true" : "false";
        json += ",\"extension\":\"" + extension + "\"";
        json += ",\"filename\":\"[" + word(random, 3) + "] " + title + "." + extension + "\"";
        json += ",\"lastreadtime\":" + std::to_string(random.below(3) == 0 ? 0 : 1600000000 + random.below(100000000));
        json += ",\"pagecount\":" + std::to_string(pages);
        json += ",\"progress\":" + std::to_string(random.below(pages));
        json += ",\"size\":" + std::to_string(1000000 + random.below(400000000));
        json += ",\"summary\":";
        json += random.below(3) == 0 ? std::string("\"\"") : "\"" + words(random, 8 + random.below(30)) + "\"";
        json += ",\"tags\":\"" + tagsText(random) + "\"";
        json += ",\"title\":\"" + title + "\"";
        json += ",\"toc\":[";
        if (random.below(6) == 0) {
            for (int c = 0, chapters = 1 + random.below(4); c < chapters; ++c) {
                if (c > 0)
                    json += ',';
                json += "{\"name\":\"" + words(random, 2) + "\",\"page\":" + std::to_string(1 + c * 10) + "}";
            }
        }
        json += "]}";
    }
    json += ']';
    // Held as the HTTP client holds a reply's body: with the parser's room left after it.
    QByteArray bytes;
    bytes.reserve(qsizetype(json.size()) + Json::InputPadding);
    bytes.append(json.data(), qsizetype(json.size()));
    return bytes;
}

const QByteArray &reply()
{
    static const QByteArray bytes = generateReply();
    return bytes;
}

// Times the decode alone: freeing the list (which a real caller keeps) happens after the clock stops.
double decodeOnce(const QByteArray &bytes)
{
    const double start = Tavrel::Bench::threadSeconds();
    auto result = Json::read<QList<Archive>>(bytes);
    const double elapsed = Tavrel::Bench::threadSeconds() - start;
    if (!result.ok() || result->size() != ArchiveCount || result->first().rating < -1)
        return -1;
    benchmark::DoNotOptimize(result);
    return elapsed;
}

constexpr int Rounds = 31;

// What a card costs on top of the decode: the tag groups and clean tags of decoded records, made when shown.
double g_tagsShownSeconds = 0;

void BM_TagsShown(benchmark::State &state)
{
    auto result = Json::read<QList<Archive>>(reply());
    if (!result.ok()) {
        state.SkipWithError("decode failed");
        return;
    }
    const QList<Archive> &archives = result.value();
    double best = 0;
    for (auto _ : state) {
        const double start = Tavrel::Bench::threadSeconds();
        for (const Archive &archive : archives) {
            benchmark::DoNotOptimize(archive.tagsGroups());
            benchmark::DoNotOptimize(archive.tagsClean());
        }
        const double elapsed = Tavrel::Bench::threadSeconds() - start;
        state.SetIterationTime(elapsed);
        best = best == 0 ? elapsed : std::min(best, elapsed);
    }
    g_tagsShownSeconds = best;
}

BENCHMARK(BM_TagsShown)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();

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
    // Warm against warm: the decoded lists' memory stays with the process from one round to the next. Otherwise
    // glibc hands it back to the system after every list and the decode alone would be timed on fresh pages, which
    // the kernel zeroes at a cost that swings with the load of the machine.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::printf("archives reply: %d archives, %.1f MB\n", ArchiveCount, double(reply().size()) / 1e6);
    double listBytes = 0;
    double peakBytes = 0;
    measureMemory(listBytes, peakBytes);
    const Tavrel::Bench::ParseRounds rounds = Tavrel::Bench::runParseRounds(reply(), Rounds, &decodeOnce);
    if (rounds.failed) {
        std::fprintf(stderr, "the reply did not parse or decode\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Tavrel::Bench::printParseRounds(rounds, double(reply().size()), "decode to QList<Archive> with derived members",
                                    "archives_decode_vs_parse");
    std::printf("info: archives_decoded_list_rss_mb = %.1f\n", listBytes / 1e6);
    std::printf("info: archives_decoded_peak_rss_mb = %.1f\n", peakBytes / 1e6);
    std::printf("info: archives_tags_shown_us_per_archive = %.2f\n", g_tagsShownSeconds * 1e6 / ArchiveCount);
    return 0;
}
