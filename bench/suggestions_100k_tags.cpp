// The search box's tag suggestions for one keystroke, over the tag statistics of a library the size real users
// keep: 100 000 archives with about 20 tags each from a vocabulary of 100 000, as the fake server counts them.
// Each keystroke of a few typed searches is timed alone, through what the search box runs on a keystroke: the
// suggestions found, handed to the box's list and the texts of the rows its popup shows made; the bar is the
// median over all of them.
#include "Shared/Models/Main/TagStats.h"
#include "Shared/ViewModels/Items/TextListModel.h"
#include "Ui/Views/Controls/ArchiveList.h"
#include "tools/FakeServer/FakeLibrary.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Tavrel;

namespace {

constexpr int ArchiveCount = 100000;
constexpr int Vocabulary = 100000;
constexpr int Rounds = 5;
// The rows a popup 400 pixels high shows, and as many again that its list makes ahead.
constexpr int ShownRows = 20;

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Tools::FakeLibrary::Options options;
    options.seed = 5;
    options.archives = ArchiveCount;
    options.tagVocabulary = Vocabulary;
    const Tools::FakeLibrary library(options);

    QList<Shared::Models::Main::TagStats> tags;
    for (const auto &[tag, weight] : library.tagWeights()) {
        Shared::Models::Main::TagStats stat;
        const qsizetype colon = tag.indexOf(QLatin1Char(':'));
        stat._namespace = colon > 0 ? tag.left(colon) : QString();
        stat.text = colon > 0 ? tag.mid(colon + 1) : tag;
        stat.weight = weight;
        tags.append(stat);
    }
    // The server sends them by weight, the heaviest first.
    std::stable_sort(tags.begin(), tags.end(), [](const auto &a, const auto &b) { return a.weight > b.weight; });
    // Made once when the statistics arrive, not on a keystroke.
    auto start = Clock::now();
    const Ui::Views::Controls::TagSuggestionIndex index(tags);
    std::printf("suggestions: %lld tag statistics, made ready in %.1f ms\n", static_cast<long long>(tags.size()),
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (tags.size() < 50000) {
        std::fprintf(stderr, "the library has too few tags\n");
        return 1;
    }

    // A short fragment matches a large share of the tags, a long one few; the second search types after a comma.
    const QList<QString> typed = {QStringLiteral("artist:kamo"), QStringLiteral("female:ri, parody:tsune"),
                                  QStringLiteral("sa")};
    const QStringList excluded = {QStringLiteral("date_added"), QStringLiteral("source")};
    std::vector<double> times;
    qsizetype shown = 0;
    qsizetype shownCharacters = 0;
    Shared::ViewModels::Items::TextListModel list;
    for (int round = 0; round < Rounds; ++round) {
        for (const QString &search : typed) {
            for (qsizetype length = 1; length <= search.size(); ++length) {
                const QString text = search.left(length);
                start = Clock::now();
                Ui::Views::Controls::ArchiveList::offer(
                    Ui::Views::Controls::ArchiveList::suggestionsFor(text, index, excluded), list);
                const qsizetype count = list.count();
                for (int row = 0; row < std::min<qsizetype>(count, ShownRows); ++row)
                    shownCharacters += list.data(list.index(row)).toString().size();
                times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                shown = std::max(shown, count);
            }
        }
    }
    std::printf("keystrokes: %zu, median %.2f ms, slowest %.2f ms, most suggestions %lld, %lld characters shown\n",
                times.size(), median(times), *std::max_element(times.cbegin(), times.cend()),
                static_cast<long long>(shown), static_cast<long long>(shownCharacters));
    std::printf("bar: suggestions_100k_tags_ms = %.2f (goal <= 4)\n", median(times));
    return 0;
}
