#pragma once

#include <QList>
#include <QPointer>

namespace Tavrel::Ui::Views::Items {
class ReaderImage;
}

namespace Tavrel::Ui::Views::Tabs::Content {

// The vertical strip's pages as the reader sees them: each page the strip makes registers itself with its index,
// and the page at the top of the view (the strip's anchor) is found among them by halving. UI thread only.
class ReaderStrip
{
public:
    void add(Items::ReaderImage *page);
    // The page made for the spread at `index`; null when the strip has not made it (or no longer holds it).
    [[nodiscard]] Items::ReaderImage *pageAt(int index) const;
    // The last of `count` spreads whose page starts at or above `top` (the strip's own units); 0 when none is
    // made yet, -1 without spreads.
    [[nodiscard]] int anchorIndex(double top, int count) const;

private:
    QList<QPointer<Items::ReaderImage>> m_pages;
};

} // namespace Tavrel::Ui::Views::Tabs::Content
