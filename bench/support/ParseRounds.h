#pragma once

// A decode through the JSON layer against the parser's bare DOM parse of the same bytes, in rounds that take the
// sides in turns, so that a burst of other work on the machine lands in one round rather than on one side.
//
// The bar is the parser's own rate: a bare parse with a parser kept from parse to parse. The JSON layer gives a
// large document a parser of its own, made for the read and freed with it, so that no worker keeps a library's
// worth of parser buffers: its tape comes from fresh pages each time. A bare parse with a parser made and freed
// the same way is printed beside the bar, for what those fresh buffers cost the decode.

#include "Shared/Json/Input.h"

#include <QByteArray>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace Tavrel::Bench {

// The thread's CPU time: work done, not the time spent waiting for a core while the machine is busy with other
// things (page faults and other kernel work on the thread's behalf are counted).
inline double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct ParseRounds
{
    std::vector<double> freshParse;
    std::vector<double> keptParse;
    std::vector<double> decode;
    // Per round: fresh-parser parse time over decode time, and kept-parser parse time over decode time (the bar).
    std::vector<double> ratios;
    std::vector<double> keptRatios;
    bool failed = false;
};

// `decode(bytes)` decodes the bytes and gives its own time (what it builds is freed outside it) or a negative
// value when the decode failed. One round of each is run first and not counted.
template<typename Decode>
ParseRounds runParseRounds(const QByteArray &bytes, int rounds, Decode decode)
{
    // The JSON layer's depth limit, one more than the nesting it accepts.
    constexpr size_t depth = 65;
    simdjson::dom::parser kept;
    // The parser copies the bytes first only where their allocation leaves no room for its reads past the end,
    // as the JSON layer does: both sides parse the same bytes in the same way.
    const bool copy = Shared::Json::Detail::input(bytes).roomAfter < Shared::Json::InputPadding;
    const auto parseFresh = [&bytes, copy]() {
        const double start = threadSeconds();
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        const bool ok = parser.allocate(size_t(bytes.size()), depth) == simdjson::SUCCESS
                        && parser.parse(bytes.constData(), size_t(bytes.size()), copy).get(root) == simdjson::SUCCESS;
        benchmark::DoNotOptimize(root);
        return ok ? threadSeconds() - start : -1;
    };
    const auto parseKept = [&bytes, &kept, copy]() {
        const double start = threadSeconds();
        simdjson::dom::element root;
        const bool ok = kept.parse(bytes.constData(), size_t(bytes.size()), copy).get(root) == simdjson::SUCCESS;
        benchmark::DoNotOptimize(root);
        return ok ? threadSeconds() - start : -1;
    };
    if (kept.allocate(size_t(bytes.size()), depth) != simdjson::SUCCESS)
        return ParseRounds{{}, {}, {}, {}, {}, true};

    ParseRounds result;
    for (int round = -1; round < rounds; ++round) {
        double fresh = 0;
        double keptTime = 0;
        double decoded = 0;
        // The order turns from round to round, so that no side always follows the same one.
        switch ((round + 3) % 3) {
        case 0:
            fresh = parseFresh();
            decoded = decode(bytes);
            keptTime = parseKept();
            break;
        case 1:
            decoded = decode(bytes);
            keptTime = parseKept();
            fresh = parseFresh();
            break;
        default:
            keptTime = parseKept();
            fresh = parseFresh();
            decoded = decode(bytes);
            break;
        }
        if (fresh <= 0 || keptTime <= 0 || decoded <= 0) {
            result.failed = true;
            return result;
        }
        if (round < 0)
            continue;
        result.freshParse.push_back(fresh);
        result.keptParse.push_back(keptTime);
        result.decode.push_back(decoded);
        result.ratios.push_back(fresh / decoded);
        result.keptRatios.push_back(keptTime / decoded);
    }
    return result;
}

// The rates, the spread of the rounds and the bar (goal >= 0.30): the median of the rounds' ratios against the
// kept parser.
inline void printParseRounds(const ParseRounds &rounds, double bytes, const char *decodeName, const char *barName)
{
    const auto rate = [bytes](double elapsed) { return elapsed > 0 ? bytes / elapsed / 1e6 : 0; };
    const auto [low, high] = std::minmax_element(rounds.ratios.cbegin(), rounds.ratios.cend());
    const auto [keptLow, keptHigh] = std::minmax_element(rounds.keptRatios.cbegin(), rounds.keptRatios.cend());
    std::printf("medians of %zu rounds: bare DOM parse %.0f MB/s with a parser of its own, %.0f MB/s with a kept "
                "parser; %s %.0f MB/s\n",
                rounds.ratios.size(), rate(medianOf(rounds.freshParse)), rate(medianOf(rounds.keptParse)), decodeName,
                rate(medianOf(rounds.decode)));
    std::printf("rounds' ratios from %.2f to %.2f; against a parser made for each parse as the layer's is %.2f (from "
                "%.2f to %.2f)\n",
                *keptLow, *keptHigh, medianOf(rounds.ratios), *low, *high);
    std::printf("bar: %s = %.2f (goal >= 0.30)\n", barName, medianOf(rounds.keptRatios));
}

} // namespace Tavrel::Bench
