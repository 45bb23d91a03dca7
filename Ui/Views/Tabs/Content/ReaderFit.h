#pragma once

#include <QSizeF>

namespace Tavrel::Ui::Views::Tabs::Content {

// How large the reader shows its spread: the zoom factor from the fit mode and the zoom percent, the scroll
// offset that keeps the same content point at the top across a zoom, and the decode size of a displayed extent.
class ReaderFit
{
public:
    struct Mode
    {
        bool vertical = false;
        bool fitToWidth = false;
        // Percent of the page's natural size that fit to width may not exceed.
        int fitScaleLimit = 100;
        // Percent on top of the fit.
        int zoomValue = 100;
    };

    // The zoom factor for content of natural size `content` in `viewport`; none (0) for empty content. The strip
    // scales by the viewport against the strip's width at its first fit, which `verticalBaseWidth` keeps (it is
    // set here when still 0).
    [[nodiscard]] static double zoomFactor(const Mode &mode, QSizeF content, QSizeF viewport, double &verticalBaseWidth);

    // The vertical offset after a zoom from `from` to `to`. A factor of 0 (an empty viewport) would make it
    // infinite: the offset is kept then.
    [[nodiscard]] static double keptOffset(double offset, double from, double to);

    // The decode size for a displayed extent: the nearest integer, ties to even.
    [[nodiscard]] static int decodeSize(double extent);

    // The wheel's zoom range in percent.
    static constexpr int maximumZoom = 400;
    [[nodiscard]] static int minimumZoom(bool vertical) { return vertical ? 50 : 100; }
};

} // namespace Tavrel::Ui::Views::Tabs::Content
