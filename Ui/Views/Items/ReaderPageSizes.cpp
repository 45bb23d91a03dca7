/*
 * Scales the pages of a spread to a shared height, each keeping its proportions, and reduces a
 * page that is absent or has no usable pixel size to 0 × 0.
 */
#include "Ui/Views/Items/ReaderPageSizes.h"

#include <algorithm>
#include <cmath>

namespace Tavrel::Ui::Views::Items {

namespace {

int widthAt(QSize pixels, double height)
{
    if (pixels.height() <= 0 || pixels.width() <= 0)
        return 0;
    // Single precision, as the ratio has always been taken; ties to even.
    const float ratio = float(pixels.width()) / float(pixels.height());
    return int(std::nearbyint(height * double(ratio)));
}

} // namespace

ReaderPageSizes::Sizes ReaderPageSizes::sizes(QSize leftPixels, bool hasLeft, QSize rightPixels, bool hasRight,
                                              double stripHeight)
{
    const int tallest = std::max(leftPixels.height(), rightPixels.height());
    Sizes result;
    if (hasLeft) {
        // Only the left page takes the strip height: 1000 × 1500 pixels at 600 gives 400 × 600.
        const double h = stripHeight != 0 ? stripHeight : double(tallest);
        const int width = widthAt(leftPixels, h);
        result.left = width > 0 ? QSize(width, int(std::nearbyint(h))) : QSize();
    }
    if (hasRight) {
        const int width = widthAt(rightPixels, tallest);
        result.right = width > 0 ? QSize(width, tallest) : QSize();
    }
    // A default QSize is -1 × -1 and so invalid; absent and unmeasured pages both end here.
    if (!result.left.isValid())
        result.left = QSize(0, 0);
    if (!result.right.isValid())
        result.right = QSize(0, 0);
    return result;
}

} // namespace Tavrel::Ui::Views::Items
