/*
 * Walks the page list once and groups pages into spreads, measuring them only when pairing by
 * shape or laying out the strip. build() awaits each measurement in turn, so spreads keep the page
 * order, and fitStrip() rescales the strip at the end because the widest page is known only then.
 */
#include "Shared/ViewModels/ReaderSpreadBuilder.h"

#include <cmath>

namespace Tavrel::Shared::ViewModels {

bool ReaderSpreadBuilder::measures(const Options &options)
{
    return (options.twoPages && options.setBuilder) || options.verticalReader;
}

// Pages of 1000x1500 and 1100x1500 have ratios 0.667 and 0.733 and pair; a 2000x1500 page, at
// 1.333, pairs with neither.
bool ReaderSpreadBuilder::shapesMatch(QSize first, QSize second)
{
    // Negative sides come from an invalid size, which would otherwise pass as a square.
    if (first.width() <= 0 || first.height() <= 0 || second.width() <= 0 || second.height() <= 0)
        return false;
    const double ratio1 = double(first.width()) / double(first.height());
    const double ratio2 = double(second.width()) / double(second.height());
    return std::abs(ratio1 - ratio2) <= pairTolerance;
}

QCoro::Task<QList<ReaderImageSet>> ReaderSpreadBuilder::build(QStringList pages, Options options, Measure measure,
                                                              Stop stop, Progress progress)
{
    QList<ReaderImageSet> spreads;
    const auto count = int(pages.size());
    for (int i = 0; i < count; ++i) {
        if (stop && stop())
            break;
        ReaderImageSet spread;
        if (options.twoPages && !options.verticalReader) {
            // The first page stands alone, like a cover, and so does a last page not already taken
            // by a pair. Four pages give 0, 1+2, 3; five give 0, 1+2, 3+4. This also guarantees
            // that pages[i + 1] exists below.
            if (i == 0 || i == count - 1) {
                spread.leftImage = pages[i];
            } else {
                bool pair = true;
                if (options.setBuilder) {
                    const QSize first = co_await measure(pages[i]);
                    const QSize second = co_await measure(pages[i + 1]);
                    pair = shapesMatch(first, second);
                }
                if (!pair) {
                    // Only this page is used up; the next one starts its own spread and may pair
                    // with its successor.
                    spread.leftImage = pages[i];
                } else if (options.readRtl) {
                    spread.rightImage = pages[i];
                    // Moves the loop past the second page, so spread.page below is the pair's last
                    // index.
                    spread.leftImage = pages[++i];
                    spread.twoPages = true;
                } else {
                    spread.leftImage = pages[i];
                    spread.rightImage = pages[++i];
                    spread.twoPages = true;
                }
            }
        } else if (options.verticalReader) {
            const QSize size = co_await measure(pages[i]);
            spread.leftImage = pages[i];
            spread.width = size.width();
            spread.height = size.height();
        } else {
            spread.leftImage = pages[i];
        }
        spread.page = i;
        if (progress)
            progress(i);
        spreads.append(std::move(spread));
    }
    // Runs after a stopped build too, on the pages measured so far.
    if (options.verticalReader)
        fitStrip(spreads);
    co_return spreads;
}

void ReaderSpreadBuilder::fitStrip(QList<ReaderImageSet> &spreads)
{
    double widest = 0.0;
    double ratioSum = 0.0;
    int known = 0;
    for (const auto &spread : spreads) {
        if (spread.width > 0.0 && spread.height > 0.0) {
            widest = std::max(widest, spread.width);
            ratioSum += spread.height / spread.width;
            ++known;
        }
    }
    if (known == 0) {
        for (auto &spread : spreads)
            spread.width = spread.height = 0.0;
        return;
    }
    // Pages of 800x1200 and 1000x1000 have height-to-width ratios 1.5 and 1, mean 1.25. At the
    // widest width of 1000 they get heights 1500 and 1000, and an unknown page gets 1250.
    const double unknownRatio = ratioSum / known;
    for (auto &spread : spreads) {
        if (spread.width > 0.0 && spread.height > 0.0) {
            spread.height = widest * (spread.height / spread.width);
        } else {
            spread.width = widest;
            spread.height = widest * unknownRatio;
        }
    }
}

} // namespace Tavrel::Shared::ViewModels
