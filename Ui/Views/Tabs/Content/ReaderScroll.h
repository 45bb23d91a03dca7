#pragma once

namespace Tavrel::Ui::Views::Tabs::Content {

// Where the reader's scroller stands vertically: its offset, the height of what it scrolls and of its window.
struct ReaderScroll
{
    double offset = 0;
    double extent = 0;
    double viewport = 0;
};

} // namespace Tavrel::Ui::Views::Tabs::Content
