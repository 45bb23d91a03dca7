#include "Ui/Views/Tabs/Content/ReaderStrip.h"

#include "Ui/Views/Items/ReaderImage.h"

#include <algorithm>

namespace Tavrel::Ui::Views::Tabs::Content {

void ReaderStrip::add(Items::ReaderImage *page)
{
    // Pages the strip dropped meanwhile leave their places.
    m_pages.removeIf([](const QPointer<Items::ReaderImage> &held) { return held.isNull(); });
    if (page && !m_pages.contains(page))
        m_pages.append(page);
}

Items::ReaderImage *ReaderStrip::pageAt(int index) const
{
    if (index < 0)
        return nullptr;
    const auto found = std::find_if(m_pages.cbegin(), m_pages.cend(), [index](const QPointer<Items::ReaderImage> &page) {
        return page && page->stripIndex() == index;
    });
    return found == m_pages.cend() ? nullptr : found->data();
}

int ReaderStrip::anchorIndex(double top, int count) const
{
    // The strip stacks its pages downwards: the last one starting at or above the top, by halving. A page not
    // made yet is passed over, as if absent: the nearest made one before it stands in for it.
    int found = -1;
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        int probe = middle;
        Items::ReaderImage *page = pageAt(probe);
        while (!page && probe > low)
            page = pageAt(--probe);
        if (!page) {
            low = middle + 1;
        } else if (page->y() <= top) {
            found = probe;
            low = middle + 1;
        } else {
            high = probe - 1;
        }
    }
    return found < 0 && count > 0 ? 0 : found;
}

} // namespace Tavrel::Ui::Views::Tabs::Content
