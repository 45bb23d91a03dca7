#include "Ui/Views/Items/ReaderImage.h"
#include "Ui/Views/Tabs/Content/ReaderStrip.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Ui::Views::Items::ReaderImage;
using Ui::Views::Tabs::Content::ReaderStrip;

// A strip of spreads 100 high stacked downwards, of which only some pages are made.
class ReaderStripTest : public ::testing::Test
{
protected:
    void make(const std::vector<int> &indexes)
    {
        for (int index : indexes) {
            auto page = std::make_unique<ReaderImage>();
            page->setStripIndex(index);
            page->setY(100.0 * index);
            m_strip.add(page.get());
            m_pages.push_back(std::move(page));
        }
    }

    ReaderStrip m_strip;
    std::vector<std::unique_ptr<ReaderImage>> m_pages;
};

TEST_F(ReaderStripTest, TheAnchorIsTheLastPageStartingAtOrAboveTheTop)
{
    make({0, 1, 2, 3, 5, 6, 9});
    struct Case
    {
        double top;
        int anchor;
    };
    // Spreads 4, 7 and 8 are not made: the nearest made one before them stands in.
    const std::vector<Case> cases{{0, 0}, {99, 0}, {100, 1}, {250, 2}, {450, 3}, {500, 5}, {650, 6}, {850, 6},
                                  {900, 9}, {5000, 9}, {-10, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(m_strip.anchorIndex(c.top, 10), c.anchor) << c.top;
    EXPECT_EQ(m_strip.anchorIndex(0, 0), -1) << "no spreads";
}

TEST_F(ReaderStripTest, PagesAreFoundByTheirIndexAndForgottenWhenGone)
{
    make({0, 1, 2});
    EXPECT_EQ(m_strip.pageAt(1), m_pages.at(1).get());
    EXPECT_EQ(m_strip.pageAt(3), nullptr);
    EXPECT_EQ(m_strip.pageAt(-1), nullptr);
    // A page the strip moves to another spread is found there.
    m_pages.at(2)->setStripIndex(4);
    EXPECT_EQ(m_strip.pageAt(2), nullptr);
    EXPECT_EQ(m_strip.pageAt(4), m_pages.at(2).get());
    m_pages.erase(m_pages.begin() + 1);
    EXPECT_EQ(m_strip.pageAt(1), nullptr);
    // Nothing made at all: the first spread.
    ReaderStrip empty;
    EXPECT_EQ(empty.anchorIndex(300, 5), 0);
}

} // namespace
} // namespace Tavrel::Testing
