// Decoding the library's archive list: an `api/archives` reply of 50 000 archives (about 32 MB), read through
// the JSON layer, against the parser's bare DOM parse of the same bytes in the same run (see ParseRounds).
//
// The bar is the JSON layer's: the archive's twelve server members with their converters, as Archive declares
// them, without Archive's after-read step (the tag parse), which archives_decode.cpp measures with the record.

#include "bench/support/ParseRounds.h"
#include "Shared/Converters/ArchiveNewConverter.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/TocEntry.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <malloc.h>
#include <string>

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
    auto result = Json::read<QList<ServerArchive>>(bytes);
    const double elapsed = Tavrel::Bench::threadSeconds() - start;
    if (!result.ok() || result->size() != ArchiveCount)
        return -1;
    benchmark::DoNotOptimize(result);
    return elapsed;
}

constexpr int Rounds = 31;

} // namespace

int main()
{
    // Warm against warm: the decoded lists' memory stays with the process from one round to the next. Otherwise
    // glibc hands it back to the system after every list and the decode alone would be timed on fresh,
    // zero-filled pages.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const QByteArray &bytes = reply();
    std::printf("archives reply: %d archives, %.1f MB\n", ArchiveCount, double(bytes.size()) / 1e6);
    const Tavrel::Bench::ParseRounds rounds = Tavrel::Bench::runParseRounds(bytes, Rounds, &decodeOnce);
    if (rounds.failed) {
        std::fprintf(stderr, "the reply did not parse or decode\n");
        return 1;
    }
    Tavrel::Bench::printParseRounds(rounds, double(bytes.size()), "JSON layer decode of the server members",
                                    "json_records_decode_vs_parse");
    return 0;
}
