/*
 * Checks how ReaderSpreadBuilder::build groups page paths into the spreads a reader shows: single
 * pages, pairs in either reading direction, or a vertical strip. A table of cases gives page
 * count, options and known sizes, and compares the whole list of spreads. Sizes serves as the
 * measuring callback and records each request, so other tests can check which pages were measured,
 * what was reported and where a stop took effect. Expected values come from small helpers that
 * name pages by their zero-based index.
 */
#include "Shared/ViewModels/ReaderSpreadBuilder.h"
#include "tests/Support/Async.h"

#include <gtest/gtest.h>

#include <QHash>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace Tavrel::Shared::ViewModels {

// GoogleTest finds this printer through the argument's namespace, so it has to sit in the
// namespace of ReaderImageSet and not in the unnamed one below.
void PrintTo(const ReaderImageSet &set, std::ostream *out)
{
    *out << "{left " << set.leftImage.toStdString() << ", right " << set.rightImage.toStdString() << ", page "
         << set.page << (set.twoPages ? ", two" : ", one") << ", " << set.width << " x " << set.height << "}";
}

} // namespace Tavrel::Shared::ViewModels

namespace {

using Tavrel::Shared::ViewModels::ReaderImageSet;
using Tavrel::Shared::ViewModels::ReaderSpreadBuilder;
using Tavrel::Testing::runTask;
using Options = ReaderSpreadBuilder::Options;

QString path(int index)
{
    return QStringLiteral("page%1.jpg").arg(index);
}

QStringList pages(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(path(i));
    return list;
}

// A page size source from a table that notes what it was asked, in order; a page not in the table is unreadable.
struct Sizes
{
    QHash<QString, QSize> table;
    QStringList asked;

    // The callback holds a pointer to this object, so the Sizes must stay alive and in place until
    // the build has finished.
    ReaderSpreadBuilder::Measure measure()
    {
        return [this](QString page) -> QCoro::Task<QSize> {
            asked.append(page);
            // The fallback is spelled out because a default QSize is -1 x -1, not the 0 x 0 that
            // stands for an unreadable page here.
            co_return table.value(page, QSize(0, 0));
        };
    }
};

ReaderImageSet single(int page)
{
    ReaderImageSet set;
    set.leftImage = path(page);
    set.page = page;
    return set;
}

// The page field holds the last page of the spread, not its first: pair(1) shows pages 1 and 2 and
// has page 2.
ReaderImageSet pair(int first)
{
    return {.leftImage = path(first), .rightImage = path(first + 1), .page = first + 1, .twoPages = true};
}

// Right to left, the first page of a pair goes on the right.
ReaderImageSet pairRtl(int first)
{
    return {.leftImage = path(first + 1), .rightImage = path(first), .page = first + 1, .twoPages = true};
}

// Width and height are the size expected in the strip after scaling, not the size measured; paired
// and single spreads outside the strip leave both at their defaults.
ReaderImageSet strip(int page, double width, double height)
{
    ReaderImageSet set = single(page);
    set.width = width;
    set.height = height;
    return set;
}

const QSize portrait{1000, 1400};
const QSize portraitNear{1100, 1500};
const QSize landscape{2000, 1400};

struct SpreadCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    std::string name;
    int pageCount;
    Options options;
    std::vector<std::pair<int, QSize>> sizes;
    std::vector<ReaderImageSet> expected;
};

class SpreadTable : public testing::TestWithParam<SpreadCase>
{
};

TEST_P(SpreadTable, BuildsTheSpreads)
{
    const auto &c = GetParam();
    Sizes sizes;
    for (const auto &[page, size] : c.sizes)
        sizes.table.insert(path(page), size);
    const auto spreads = runTask(ReaderSpreadBuilder::build(pages(c.pageCount), c.options, sizes.measure()));
    EXPECT_EQ(std::vector<ReaderImageSet>(spreads.begin(), spreads.end()), c.expected);
}

// With setBuilder off pairs go by position and no size is needed. Page 0 stands alone, then pages
// go two by two, and a last page without a partner is single: 10 pages give {0}, {1,2}, {3,4},
// {5,6}, {7,8}, {9}.
const Options twoPlain{.twoPages = true, .setBuilder = false};
const Options twoPlainRtl{.twoPages = true, .readRtl = true, .setBuilder = false};
const Options twoShaped{.twoPages = true, .setBuilder = true};
const Options twoShapedRtl{.twoPages = true, .readRtl = true, .setBuilder = true};
const Options onePage{.twoPages = false, .setBuilder = true};
const Options vertical{.twoPages = false, .verticalReader = true};

INSTANTIATE_TEST_SUITE_P(
    Spreads, SpreadTable,
    testing::Values(
        SpreadCase{"EvenCountEndsOnASingle", 10, twoPlain, {},
                   {single(0), pair(1), pair(3), pair(5), pair(7), single(9)}},
        SpreadCase{"OddCountEndsOnAPair", 9, twoPlain, {}, {single(0), pair(1), pair(3), pair(5), pair(7)}},
        SpreadCase{"OnePage", 1, twoPlain, {}, {single(0)}},
        SpreadCase{"TwoPagesAreBothSingle", 2, twoPlain, {}, {single(0), single(1)}},
        SpreadCase{"NoPages", 0, twoPlain, {}, {}},
        SpreadCase{"TwoPagesOff", 3, onePage, {}, {single(0), single(1), single(2)}},
        SpreadCase{"RightToLeftPutsTheFirstOnTheRight", 4, twoPlainRtl, {}, {single(0), pairRtl(1), single(3)}},
        // 0.714 against 0.733 pairs; 1.43 against 0.71 does not; the last page can still be a partner.
        SpreadCase{"ShapesDecidePairs",
                   6,
                   twoShaped,
                   {{1, portrait}, {2, portraitNear}, {3, landscape}, {4, portrait}, {5, portrait}},
                   {single(0), pair(1), single(3), pair(4)}},
        SpreadCase{"ShapesDecidePairsRightToLeft", 4, twoShapedRtl, {{1, portrait}, {2, portraitNear}},
                   {single(0), pairRtl(1), single(3)}},
        // Not paired right to left: the page moves to the left alone.
        SpreadCase{"UnpairedRightToLeftGoesLeft", 4, twoShapedRtl, {{1, landscape}, {2, portrait}, {3, portrait}},
                   {single(0), single(1), pairRtl(2)}},
        // A page whose size cannot be read never pairs, neither with a readable one nor with another unreadable.
        SpreadCase{"UnreadableNeverPairs", 5, twoShaped, {{2, portrait}}, {single(0), single(1), single(2), single(3), single(4)}},
        // 0.5 against 0.6 is within the tolerance; 1.0 against 1.101 is just past it.
        SpreadCase{"ToleranceEdge", 6, twoShaped,
                   {{1, {500, 1000}}, {2, {600, 1000}}, {3, {1000, 1000}}, {4, {1101, 1000}}, {5, {1000, 1000}}},
                   {single(0), pair(1), single(3), single(4), single(5)}},
        // The strip shows every page at the widest width: 1600 / 800 x 1200 and 1600 / 1600 x 1000.
        SpreadCase{"StripKeepsProportionsAtTheWidestWidth", 2, vertical, {{0, {800, 1200}}, {1, {1600, 1000}}},
                   {strip(0, 800, 2400), strip(1, 1600, 1000)}},
        SpreadCase{"StripWinsOverTwoPages", 3, Options{.twoPages = true, .verticalReader = true},
                   {{0, {800, 1200}}, {1, {800, 1200}}, {2, {1600, 1000}}},
                   {strip(0, 800, 2400), strip(1, 800, 2400), strip(2, 1600, 1000)}},
        // An unreadable page takes the widest width and the mean shape of the others: 1600 x (1.5 + 0.625) / 2.
        SpreadCase{"StripUnknownSizeTakesTheMeanShape", 3, vertical, {{0, {800, 1200}}, {2, {1600, 1000}}},
                   {strip(0, 800, 2400), strip(1, 1600, 1700), strip(2, 1600, 1000)}},
        SpreadCase{"StripWithNoKnownSizeStaysAtZero", 2, vertical, {}, {strip(0, 0, 0), strip(1, 0, 0)}}),
    [](const testing::TestParamInfo<SpreadCase> &param) { return param.param.name; });

TEST(ReaderSpreadBuilder, MeasuresOnlyWhatDecidesASpread)
{
    struct Case
    {
        Options options;
        QStringList expected;
    };
    // Shaped pairs measure both candidates per spread that is not first or last; the strip every page once; the
    // other modes nothing.
    const std::vector<Case> cases{
        {twoShaped, {path(1), path(2), path(3), path(4)}},
        {vertical, {path(0), path(1), path(2), path(3), path(4)}},
        {twoPlain, {}},
        {onePage, {}},
    };
    for (const auto &c : cases) {
        Sizes sizes;
        // Equal shapes let every shaped candidate pair, so the build goes {0}, {1,2}, {3,4} and
        // asks for each candidate once; page 0 stands alone and needs no size.
        for (int i = 0; i < 5; ++i)
            sizes.table.insert(path(i), portrait);
        runTask(ReaderSpreadBuilder::build(pages(5), c.options, sizes.measure()));
        EXPECT_EQ(sizes.asked, c.expected);
        // The static measures() has to agree with what a build really asks for, or a caller
        // relying on it would expect the wrong work.
        EXPECT_EQ(ReaderSpreadBuilder::measures(c.options), !c.expected.isEmpty());
    }
}

TEST(ReaderSpreadBuilder, ReportsTheLastPageOfEverySpread)
{
    Sizes sizes;
    std::vector<int> reported;
    // The empty argument is the stop condition. One report comes per spread, carrying its last
    // page: {1,2} reports 2, and the closing single reports 9.
    runTask(ReaderSpreadBuilder::build(pages(10), twoPlain, sizes.measure(), {},
                                       [&](int index) { reported.push_back(index); }));
    EXPECT_EQ(reported, (std::vector<int>{0, 2, 4, 6, 8, 9}));
}

TEST(ReaderSpreadBuilder, StopEndsBeforeTheNextPageAndKeepsWhatWasBuilt)
{
    Sizes sizes;
    for (int i = 0; i < 20; ++i)
        sizes.table.insert(path(i), {800, 1200});
    // The condition turns true once pages 0, 1 and 2 have been measured, so page 3 is not asked
    // for. The strip is still laid out for those three; they share one width, so 800 x 1200 stays
    // as it is.
    const auto spreads = runTask(ReaderSpreadBuilder::build(pages(20), vertical, sizes.measure(),
                                                            [&] { return sizes.asked.size() >= 3; }));
    EXPECT_EQ(sizes.asked.size(), 3);
    ASSERT_EQ(spreads.size(), 3);
    EXPECT_EQ(spreads.back(), strip(2, 800, 1200));
}

// A ratio of two unknown sizes can look like a match: the invalid QSize is -1 x -1, which divides
// to 1 on both sides, and a zero height gives no usable ratio at all. Such sizes must be refused
// before shapes are compared, even when both are identical.
TEST(ReaderSpreadBuilder, ShapesMatchNeverOnUnknownSizes)
{
    const QSize zero{0, 0};
    const QSize flat{1000, 0};
    const QSize invalid;
    for (const auto &[first, second] : std::vector<std::pair<QSize, QSize>>{
             {zero, zero}, {zero, portrait}, {portrait, zero}, {flat, flat}, {flat, portrait}, {invalid, invalid}})
        EXPECT_FALSE(ReaderSpreadBuilder::shapesMatch(first, second)) << first.width() << "x" << first.height();
    EXPECT_TRUE(ReaderSpreadBuilder::shapesMatch(portrait, portraitNear));
}

} // namespace
