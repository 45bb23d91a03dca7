/*
 * Pure arithmetic behind the reader's zoom, without state of its own: the one value remembered
 * between calls, the strip's base width, belongs to the caller and is passed by reference.
 */
#include "Ui/Views/Tabs/Content/ReaderFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tavrel::Ui::Views::Tabs::Content {

namespace {

double minimum(double a, double b)
{
    // Comparisons with NaN are false, so std::min alone would drop a NaN in its second argument.
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<double>::quiet_NaN();
    return std::min(a, b);
}

} // namespace

double ReaderFit::zoomFactor(const Mode &mode, QSizeF content, QSizeF viewport, double &verticalBaseWidth)
{
    const double w = content.width();
    const double h = content.height();
    if (w == 0 || h == 0)
        return 0;
    double scale = 0;
    if (mode.vertical) {
        if (verticalBaseWidth == 0)
            verticalBaseWidth = w;
        scale = viewport.width() / verticalBaseWidth;
    } else if (mode.fitToWidth) {
        scale = minimum(viewport.width() / w, mode.fitScaleLimit * 0.01);
    } else {
        scale = minimum(viewport.width() / w, viewport.height() / h);
    }
    // A 1000 x 2000 page in an 800 x 1000 view fits at min(0.8, 0.5) = 0.5; a zoom value of 150
    // makes that 0.75.
    return scale * (mode.zoomValue * 0.01);
}

double ReaderFit::keptOffset(double offset, double from, double to)
{
    if (from == 0 || !std::isfinite(from) || !std::isfinite(to))
        return offset;
    // Offset 300 at factor 1.5 becomes 400 at factor 2.
    const double kept = offset / from * to;
    return std::isfinite(kept) ? kept : offset;
}

int ReaderFit::decodeSize(double extent)
{
    if (!std::isfinite(extent) || extent <= 0)
        return 0;
    // The default rounding mode rounds halves to even.
    return int(std::nearbyint(std::min(extent, double(std::numeric_limits<int>::max()))));
}

} // namespace Tavrel::Ui::Views::Tabs::Content
