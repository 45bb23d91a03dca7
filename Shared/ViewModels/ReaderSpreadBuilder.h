#pragma once

#include "Shared/ViewModels/ReaderImageSet.h"

#include <QList>
#include <QSize>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>

namespace Tavrel::Shared::ViewModels {

// Turns an archive's page list into the reader's spreads. It works on a copy of the pages and of the display
// values taken when the build starts, so a build never sees a list that changes under it; a caller that starts
// a newer build stops the older one through `stop` and drops its result.
class ReaderSpreadBuilder
{
public:
    ReaderSpreadBuilder() = delete;

    struct Options
    {
        bool twoPages = false;
        bool readRtl = false;
        // Pair two pages only when their shapes match.
        bool setBuilder = true;
        bool verticalReader = false;

        [[nodiscard]] bool operator==(const Options &other) const = default;
    };

    // A page's pixel size by its server path; (0, 0) when it cannot be read.
    using Measure = std::function<QCoro::Task<QSize>(QString path)>;
    // Asked before every page; true ends the build with the spreads made so far.
    using Stop = std::function<bool()>;
    // Told the index of the last page handled after every spread.
    using Progress = std::function<void(int index)>;

    // Two pages pair when their width-to-height ratios differ by at most this much.
    static constexpr double pairTolerance = 0.1;

    // Whether a build with these values reads page sizes at all.
    [[nodiscard]] static bool measures(const Options &options);
    // Whether two pages are shaped alike enough to share a spread. An unknown size never matches.
    [[nodiscard]] static bool shapesMatch(QSize first, QSize second);

    // The spreads in reading order. In the strip, heights are already brought to the widest page's width.
    [[nodiscard]] static QCoro::Task<QList<ReaderImageSet>> build(QStringList pages, Options options,
                                                                  Measure measure, Stop stop = {},
                                                                  Progress progress = {});

    // Brings every strip page to the widest page's width, keeping its proportions. A page of unknown size
    // takes the widest width and the mean shape of the known pages, so it holds a sensible place instead of a
    // height of no number; with no size known at all everything stays 0 and the view uses the decoded pictures.
    static void fitStrip(QList<ReaderImageSet> &spreads);
};

} // namespace Tavrel::Shared::ViewModels
