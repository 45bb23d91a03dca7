#pragma once

#include <QSize>

namespace Tavrel::Ui::Views::Items {

// The sizes of a spread's two page elements: both pages stand at the height of the taller one, each with its
// own shape; a strip page has its own height. A page without bytes gets 0 × 0.
class ReaderPageSizes
{
public:
    struct Sizes
    {
        QSize left;
        QSize right;
        [[nodiscard]] bool operator==(const Sizes &) const = default;
    };

    // `stripHeight` is the spread's height in the strip, 0 in the paged reader. A page whose pixel size is not
    // known (0 high) gets no width: nothing to show, rather than a width of NaN.
    [[nodiscard]] static Sizes sizes(QSize leftPixels, bool hasLeft, QSize rightPixels, bool hasRight,
                                     double stripHeight);
};

} // namespace Tavrel::Ui::Views::Items
