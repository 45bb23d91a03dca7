/*
 * Builds one large JSON array in memory and hands the same buffer to every caller in the process.
 * The first call of reply() runs generate(), which writes the records in turn and gets their text
 * from words() and tagsText(), both built on word() and the syllable table. One Random is passed
 * by reference through all of them, so the order of the draws decides the content: adding,
 * removing or moving a draw changes what follows it. Text goes into the JSON unescaped, so the
 * tables must stay free of quotes, backslashes and control characters.
 */
#pragma once

// An `api/archives` reply of a generated library, shared by the archive list benchmarks: the same bytes on every
// machine and every run (fixed seed), with tag groups, bare tags, ratings, sources, Japanese titles and chapters.

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

namespace ArchivesReply {

constexpr int ArchiveCount = 50000;

class Random
{
public:
    // A 64-bit xorshift step. The state must never be zero, since shifts and XORs would keep it at
    // zero for good; a nonzero state cannot become zero.
    std::uint64_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    // Gives 0 to bound - 1, so below(3) is 0, 1 or 2. The bound must be positive: zero would
    // divide by zero.
    int below(int bound) { return int(next() % std::uint64_t(bound)); }

private:
    std::uint64_t m_state = 0x2545F4914F6CDD1Dull;
};

inline const char *const syllables[] = {"ka", "shi", "ro", "mi", "na", "to", "ha", "ru", "yo", "ki", "sa", "no",
                                        "ta", "ri", "ne", "mo", "su", "ai", "ko", "ya", "ga", "be", "zu", "pi"};
inline constexpr int SyllableCount = int(std::size(syllables));
// Weighted like a real library: many artists and characters, a few series.
inline const char *const namespaces[] = {"artist", "artist", "group", "parody", "character", "character", "female",
                                         "female", "female", "male", "misc", "series", "circle", "event"};
inline constexpr int NamespaceCount = int(std::size(namespaces));
inline const char *const extensions[] = {"zip", "cbz", "cbz", "rar", "cbr", "7z", "pdf", "epub"};
inline const char *const japanese[] = {"\xe3\x81\x82\xe3\x81\x8a\xe3\x81\x84\xe3\x81\x9d\xe3\x82\x89",
                                       "\xe6\x98\x9f\xe3\x81\xae\xe5\xb0\x8f\xe5\xbe\x84",
                                       "\xe5\xa4\x8f\xe3\x81\xae\xe7\xb5\x82\xe3\x82\x8f\xe3\x82\x8a"};
inline const char *const star = "\xe2\xad\x90";

inline std::string word(Random &random, int syllableCount)
{
    std::string text;
    for (int i = 0; i < syllableCount; ++i)
        text += syllables[random.below(SyllableCount)];
    return text;
}

inline std::string words(Random &random, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += word(random, 2 + random.below(3));
    }
    return text;
}

inline std::string tagsText(Random &random)
{
    std::string tags;
    // Gives 8 to 23 tags. As there is at least one, the fields added after the loop can start with
    // a comma.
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
    tags += ", language:";
    tags += random.below(3) == 0 ? "japanese" : "english";
    tags += ", date_added:";
    tags += std::to_string(1400000000 + random.below(330000000));
    if (random.below(3) == 0) {
        tags += ", rating:";
        // The count is drawn once, in the initialiser, and gives one to five stars.
        for (int s = 1 + random.below(5); s > 0; --s)
            tags += star;
    }
    if (random.below(2) == 0) {
        tags += ", source:https://example.org/g/";
        tags += std::to_string(100000 + random.below(900000));
        tags += '/';
        tags += word(random, 5);
        tags += '/';
    }
    return tags;
}

// Appended piece by piece throughout: g++ 12 at -O3 warns falsely about `"literal" + std::string&&`.
inline QByteArray generate()
{
    Random random;
    std::string json;
    // Room for 50,331,648 bytes, about 1,006 per archive, so that the string seldom or never has
    // to move while it grows.
    json.reserve(48u << 20);
    json += '[';
    for (int i = 0; i < ArchiveCount; ++i) {
        if (i > 0)
            json += ',';
        char id[41];
        // Three draws make the 40 hex digits, at offsets 0, 16 and 32. The size left for the last
        // is 9, so snprintf cuts it to 8 digits and the terminator.
        for (int k = 0; k < 40; k += 16)
            std::snprintf(id + k, sizeof(id) - size_t(k), "%016llx", static_cast<unsigned long long>(random.next()));
        id[40] = '\0';

        std::string title;
        if (random.below(5) == 0) {
            // The bound is written out here, so an entry added to the table is not picked until
            // this 3 changes too.
            title = japanese[random.below(3)];
            title += ' ';
            title += words(random, 3);
        } else {
            title = words(random, 3 + random.below(7));
        }
        const std::string extension = extensions[random.below(int(std::size(extensions)))];
        const int pages = 8 + random.below(300);

        json += "{\"arcid\":\"";
        json += id;
        json += "\",\"isnew\":";
        json += random.below(4) == 0 ? "true" : "false";
        json += ",\"extension\":\"";
        json += extension;
        json += "\",\"filename\":\"[";
        json += word(random, 3);
        json += "] ";
        json += title;
        json += '.';
        json += extension;
        json += "\",\"lastreadtime\":";
        json += std::to_string(random.below(3) == 0 ? 0 : 1600000000 + random.below(100000000));
        json += ",\"pagecount\":";
        json += std::to_string(pages);
        json += ",\"progress\":";
        // Stays below the page count, at most pages - 1. It is drawn apart from the last read
        // time, so a record with time 0 can still have progress.
        json += std::to_string(random.below(pages));
        json += ",\"size\":";
        json += std::to_string(1000000 + random.below(400000000));
        json += ",\"summary\":\"";
        if (random.below(3) != 0)
            json += words(random, 8 + random.below(30));
        json += "\",\"tags\":\"";
        json += tagsText(random);
        json += "\",\"title\":\"";
        json += title;
        json += "\",\"toc\":[";
        if (random.below(6) == 0) {
            for (int c = 0, chapters = 1 + random.below(4); c < chapters; ++c) {
                if (c > 0)
                    json += ',';
                json += "{\"name\":\"";
                json += words(random, 2);
                json += "\",\"page\":";
                // Chapters start at pages 1, 11, 21 and 31.
                json += std::to_string(1 + c * 10);
                json += '}';
            }
        }
        json += "]}";
    }
    json += ']';
    // Copies the bytes, as the string is freed on return.
    return QByteArray(json.data(), qsizetype(json.size()));
}

// Generated once per process.
inline const QByteArray &reply()
{
    // The first caller pays for the generation, so call this once before starting a clock.
    static const QByteArray bytes = generate();
    return bytes;
}

} // namespace ArchivesReply
