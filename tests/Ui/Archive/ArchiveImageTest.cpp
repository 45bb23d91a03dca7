#include "tests/Ui/Archive/ArchiveTabFixture.h"

#include "Shared/ViewModels/ImagePageSet.h"
#include "Ui/Views/Items/ArchiveImage.h"

namespace Tavrel::Testing {
namespace {

using Shared::ViewModels::ImagePageSet;
using Ui::Views::Items::ArchiveImage;

// Page thumbnails against the fake server: the pages of a loaded archive tab, each shown by a tile of its own.
class ArchiveImageTest : public ArchiveTabFixture
{
protected:
    void SetUp() override
    {
        ArchiveTabFixture::SetUp();
        connectHost();
        Ui::Views::Tabs::ArchiveTab *opened = open(0);
        ASSERT_NE(opened, nullptr);
        ASSERT_TRUE(spinUntil([&] { return loadedPage(opened); }));
        m_pages = opened->content()->data()->archiveImages()->items();
        ASSERT_GE(m_pages.size(), 3);
        settle();
        m_server->http().clearRequestLog();
    }

    void settle()
    {
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    std::unique_ptr<ArchiveImage> tile(const ImagePageSet &set)
    {
        auto made = std::make_unique<ArchiveImage>();
        made->setPageId(set.id);
        made->setPageImage(set.image);
        made->setPageNumber(set.page);
        return made;
    }

    // The tab's own page overview may still be fetching its thumbnails on a busy machine: only this page counts.
    [[nodiscard]] int thumbnailRequestsFor(int page) const
    {
        int made = 0;
        for (const Tools::FakeRequest &request : m_server->http().requestLog())
            made += request.path.endsWith(QLatin1String("/thumbnail"))
                    && request.queryValue(QStringLiteral("page")) == QString::number(page);
        return made;
    }

    static bool shown(ArchiveImage *image)
    {
        return !image->viewModel()->thumbnail().isNull() && image->fadeTarget()->opacity() == 1.0;
    }

    QList<ImagePageSet> m_pages;
};

TEST_F(ArchiveImageTest, LoadsItsPageAndShowsItOnce)
{
    auto image = tile(m_pages.at(1));
    ASSERT_TRUE(spinUntil([&] { return shown(image.get()); })) << "the thumbnail never came";
    EXPECT_EQ(image->viewModel()->page(), QStringLiteral("2"));
    EXPECT_FALSE(image->viewModel()->missingImage());
    const qint64 shownKey = image->viewModel()->thumbnail().cacheKey();
    const int page = m_pages.at(1).page;
    const int fetched = thumbnailRequestsFor(page);

    // The same page again (a recycled tile handed what it shows) neither fetches nor hides it.
    QCoro::Task<> again = image->loadPage();
    runTask(std::move(again));
    settle();
    EXPECT_EQ(thumbnailRequestsFor(page), fetched);
    EXPECT_EQ(image->fadeTarget()->opacity(), 1.0);
    EXPECT_EQ(image->viewModel()->thumbnail().cacheKey(), shownKey);

    // A tile without a page keeps what it shows.
    image->setPageImage(QString());
    image->setPageNumber(0);
    settle();
    EXPECT_EQ(image->viewModel()->thumbnail().cacheKey(), shownKey);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

TEST_F(ArchiveImageTest, ReloadFetchesFromTheServerAgain)
{
    auto image = tile(m_pages.at(0));
    ASSERT_TRUE(spinUntil([&] { return shown(image.get()); }));
    // Cached now: a plain bind of the page elsewhere does not reach the server.
    auto cached = tile(m_pages.at(0));
    ASSERT_TRUE(spinUntil([&] { return shown(cached.get()); }));
    m_server->http().clearRequestLog();

    image->viewModel()->reloadCommand(true);
    EXPECT_TRUE(spinUntil([&] { return thumbnailRequestsFor(m_pages.at(0).page) > 0; })) << "the reload used the cache";
    EXPECT_TRUE(spinUntil([&] { return shown(image.get()); }));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

TEST_F(ArchiveImageTest, PageTheServerCannotProvideShowsTheMissingMark)
{
    ImagePageSet absent = m_pages.at(0);
    absent.page = 999;
    absent.image = QStringLiteral("/api/archives/%1/page?path=nothing.png").arg(absent.id);
    auto image = tile(absent);
    ASSERT_TRUE(spinUntil([&] { return image->viewModel()->missingImage(); })) << "no missing-image mark";
    EXPECT_TRUE(image->viewModel()->thumbnail().isNull());
    EXPECT_TRUE(spinUntil([&] { return image->fadeTarget()->opacity() == 1.0; })) << "the mark is shown as a picture";
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

TEST_F(ArchiveImageTest, ShowAndHideWithoutAnimationAreImmediate)
{
    ArchiveImage image;
    image.setOpacity(0.3);
    QCoro::Task<> showing = image.showImage(false);
    runTask(std::move(showing));
    EXPECT_EQ(image.opacity(), 1.0);
    QCoro::Task<> hiding = image.hideImage(false);
    runTask(std::move(hiding));
    EXPECT_EQ(image.opacity(), 0.0);
    // Animated, the hide completes only once the tile is invisible.
    image.setOpacity(1.0);
    QCoro::Task<> fading = image.hideImage(true);
    runTask(std::move(fading));
    EXPECT_EQ(image.opacity(), 0.0);
}

} // namespace
} // namespace Tavrel::Testing
