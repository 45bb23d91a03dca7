#pragma once

#include <QMetaType>
#include <QString>

namespace Tavrel::Shared::ViewModels {

// One spread of the reader: a single page, two pages side by side, or one page of the vertical strip.
struct ReaderImageSet
{
    Q_GADGET
    Q_PROPERTY(double height MEMBER height)

public:
    // The only page of a single spread and of the strip.
    QString leftImage;
    // Empty for a single page.
    QString rightImage;
    // Strip only: the page's width in pixels, and the height it is shown at once every page is brought to the
    // widest page's width. Both 0 in paged mode.
    double width = 0.0;
    double height = 0.0;
    // 0-based index of the last page the spread shows.
    int page = 0;
    bool twoPages = false;

    [[nodiscard]] bool operator==(const ReaderImageSet &other) const = default;
};

} // namespace Tavrel::Shared::ViewModels
