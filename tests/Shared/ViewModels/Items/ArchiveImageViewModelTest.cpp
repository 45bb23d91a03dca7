/*
 * Checks a page thumbnail's view model: the picture it loads, the overlay texts it derives from
 * the page, and the fades it asks of the view. The fixture binds it to pages of a fake archive
 * through a decoder that can record, hold or fail a decode, which lets the tests stop a load
 * halfway or break it. Loading, forced reloading and rebinding during a load are told apart by
 * counting server requests, thumbnail signals and fades. The last test covers the two text helpers
 * alone and needs no fixture.
 */
#include "Shared/ViewModels/Items/ArchiveImageViewModel.h"
#include "Shared/Services/CrashReporter.h"
#include "tests/Shared/ViewModels/Items/ItemsFixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>
#include <stdexcept>

namespace Tavrel::Testing {
namespace {

using Shared::ViewModels::ImagePageSet;
using Shared::ViewModels::Items::ArchiveImageViewModel;

class PageThumbnail : public ItemsFixture
{
protected:
    void SetUp() override
    {
        ItemsFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_paths = pagePaths();
        // The tests bind pages 1 and 2, so an archive with fewer would make page() index past the
        // list.
        ASSERT_GE(m_paths.size(), 2);
        m_thumb = std::make_unique<ArchiveImageViewModel>(m_platform, m_images, m_decoding);
        // Recording starts before any load, so the first load's fades are in the list too.
        m_fades = recordFades(*m_thumb);
    }

    void TearDown() override
    {
        // The thumbnail goes first, as it was built with services that belong to the base fixture.
        m_thumb.reset();
        ItemsFixture::TearDown();
    }

    // The overview's entry for a page, counted from 1.
    [[nodiscard]] ImagePageSet page(int number) const
    {
        return ImagePageSet{archiveId(), m_paths.at(number - 1), number};
    }

    QStringList m_paths;
    std::unique_ptr<ArchiveImageViewModel> m_thumb;
    // Filled in order as the thumbnail asks for fades. Tests clear it to look at a single step.
    std::shared_ptr<QList<Fade>> m_fades;
};

// One row of the overlay test: the view's two switches and a page path going in, the three
// expected texts coming out.
struct Overlay
{
    const char *name;
    bool hideOverlay;
    bool showExtraDetails;
    // The image path of the page; empty: the server's own.
    const char *imagePath;
    const char *page;
    // "*" for these two: the server page's own.
    const char *format;
    const char *resolution;
};

class PageThumbnailOverlay : public PageThumbnail, public ::testing::WithParamInterface<Overlay>
{
};

TEST_P(PageThumbnailOverlay, OverlayTextsFollowTheViewsSwitches)
{
    const Overlay scenario = GetParam();
    // The switches are set before loading, so the texts are worked out with them in place.
    m_thumb->setHideOverlay(scenario.hideOverlay);
    m_thumb->setShowExtraDetails(scenario.showExtraDetails);
    ImagePageSet set = page(2);
    if (*scenario.imagePath)
        set.image = QString::fromLatin1(scenario.imagePath);
    run(m_thumb->loadImage(set));

    EXPECT_EQ(m_thumb->page(), QString::fromLatin1(scenario.page));
    if (QLatin1String(scenario.format) == QLatin1String("*"))
        EXPECT_FALSE(m_thumb->format().isEmpty());
    else
        EXPECT_EQ(m_thumb->format(), QString::fromLatin1(scenario.format));
    if (QLatin1String(scenario.resolution) == QLatin1String("*")) {
        // What the page's own bytes say, the fake library jittering its sizes a little.
        const QSize size = run(images().getImageSizeCached(set.image));
        ASSERT_GT(size.width(), 0);
        EXPECT_EQ(m_thumb->resolution(),
                  QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()));
    } else {
        EXPECT_EQ(m_thumb->resolution(), QString::fromLatin1(scenario.resolution));
    }
    // The picture does not depend on the overlay.
    ASSERT_FALSE(m_thumb->thumbnail().isNull());
    // Holds for the unreadable path as well: the thumbnail is fetched by archive and page number,
    // so a bad image path spoils only the resolution text.
    EXPECT_FALSE(m_thumb->missingImage());
}

// In the second row both switches are on and hiding wins, so even the page number is blank. In the
// last, the path ends in ".jpeg" and gives "JPEG", while its size cannot be read and shows as
// "0x0". The row names become part of the test names and must be unique, without blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    , PageThumbnailOverlay,
    ::testing::Values(
        Overlay{"NumberOnly", false, false, "", "2", "", ""},
        Overlay{"HiddenOverlayShowsNothingEvenWithDetails", true, true, "", "", "", ""},
        Overlay{"DetailsOfAServerPage", false, true, "", "2", "*", "*"},
        Overlay{"JpegPathUnreadableSize", false, true, "/api/archives/none/page?path=scan.jpeg", "2", "JPEG", "0x0"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(PageThumbnail, ThePictureIsDecodedAtTheOverviewsHeightAndFadesInThenTheSamePageDoesNothing)
{
    // Switched on so that the expected fades differ: with animations off, hide and show would both
    // be recorded as false and the test could not tell them apart.
    m_platform->animations = true;
    run(m_thumb->loadImage(page(1)));
    ASSERT_FALSE(m_thumb->thumbnail().isNull());
    EXPECT_EQ(m_thumb->thumbnail().height(), ArchiveImageViewModel::decodeHeight);
    ASSERT_EQ(m_decoding->calls.size(), 1u);
    EXPECT_EQ(m_decoding->calls[0].decodeSize, QSize(0, ArchiveImageViewModel::decodeHeight));
    // Traces the picture back to the bytes it was decoded from, which proves that it is page 1's
    // and not merely some picture of the right height.
    EXPECT_EQ(m_decoding->sourceOf(m_thumb->thumbnail()), thumbnailBytes(archiveId(), 1));
    // A plain load fades out at once and in with the desktop's animation.
    EXPECT_EQ(*m_fades, (QList<Fade>{{QStringLiteral("hide"), false}, {QStringLiteral("show"), true}}));

    const int requestsBefore = thumbnailRequests();
    QSignalSpy thumbnail(m_thumb.get(), &ArchiveImageViewModel::thumbnailChanged);
    run(m_thumb->loadImage(page(1)));
    // Still the two fades of the first load: binding the same page again neither hides nor shows
    // anything.
    EXPECT_EQ(m_fades->size(), 2);
    EXPECT_EQ(thumbnailRequests(), requestsBefore);
    EXPECT_EQ(thumbnail.count(), 0);
}

TEST_F(PageThumbnail, APageWithoutThumbnailShowsThePlaceholder)
{
    withoutThumbnails(archiveId());
    run(m_thumb->loadImage(page(1)));
    EXPECT_TRUE(m_thumb->missingImage());
    EXPECT_TRUE(m_thumb->thumbnail().isNull());
    // Shown all the same, or the placeholder would stay invisible.
    EXPECT_EQ(*m_fades, (QList<Fade>{{QStringLiteral("hide"), false}, {QStringLiteral("show"), false}}));
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

// The parameter says whether the desktop animates.
class PageThumbnailForced : public PageThumbnail, public ::testing::WithParamInterface<bool>
{
};

TEST_P(PageThumbnailForced, AForcedReloadFetchesFromTheServerAndFadesOutAsTheDesktopAnimates)
{
    m_platform->animations = GetParam();
    run(m_thumb->loadImage(page(1)));
    const QImage before = m_thumb->thumbnail();
    ASSERT_FALSE(before.isNull());
    const int requestsBefore = thumbnailRequests();
    // Leaves just the forced reload's fades for the comparison below.
    m_fades->clear();

    run(m_thumb->reload(true));
    EXPECT_GT(thumbnailRequests(), requestsBefore);
    // Here the fade-out follows the desktop's setting too, whereas a plain load hides without
    // animation in either case.
    EXPECT_EQ(*m_fades, (QList<Fade>{{QStringLiteral("hide"), GetParam()}, {QStringLiteral("show"), GetParam()}}));
    // A new decode of the same page: a new picture for the view.
    EXPECT_NE(m_thumb->thumbnail().cacheKey(), before.cacheKey());
    // Comparing two QImages compares their pixels, while the cache key tells apart separately made
    // images. Together the checks ask for a new image with the same content.
    EXPECT_EQ(m_thumb->thumbnail(), before);

    // Not forced, the caches answer.
    const int requestsAfter = thumbnailRequests();
    run(m_thumb->reload(false));
    EXPECT_EQ(thumbnailRequests(), requestsAfter);
}

INSTANTIATE_TEST_SUITE_P(, PageThumbnailForced, ::testing::Bool(),
                         [](const auto &row) { return row.param ? "Animated" : "Still"; });

TEST_F(PageThumbnail, APageBoundWhileAReloadRunsIsTheOneThatEndsShown)
{
    // Keeps decodes waiting at a gate, so the first load can be caught in the middle.
    m_decoding->holding = true;
    auto first = m_thumb->loadImage(page(1));
    // One gate means that page 1's load has reached its decode; binding page 2 any earlier would
    // not test the overlap.
    ASSERT_TRUE(spinUntil([&] { return m_decoding->gates.size() == 1; }));
    QSignalSpy thumbnail(m_thumb.get(), &ArchiveImageViewModel::thumbnailChanged);

    // The recycled thumbnail's second binding returns at once; the running reload takes it over.
    run(m_thumb->loadImage(page(2)));
    EXPECT_EQ(m_thumb->set(), page(2));
    // Turned off before the gate opens. Otherwise page 2's decode would be held in its turn and
    // the load would not finish.
    m_decoding->holding = false;
    m_decoding->open(0);
    run(std::move(first));

    ASSERT_FALSE(m_thumb->thumbnail().isNull());
    EXPECT_EQ(m_decoding->sourceOf(m_thumb->thumbnail()), thumbnailBytes(archiveId(), 2));
    EXPECT_EQ(m_thumb->page(), QStringLiteral("2"));
    // Page 1's picture was never put up.
    EXPECT_EQ(thumbnail.count(), 1);
    // One show for two bindings: the load fades in once, when the last page bound is ready.
    EXPECT_EQ(m_fades->count(Fade{QStringLiteral("show"), false}), 1);
}

TEST_F(PageThumbnail, AFailedReloadDoesNotKeepTheThumbnailBusy)
{
    // Breaks a single decode; the load after it decodes normally.
    m_decoding->failNext = true;
    EXPECT_THROW(run(m_thumb->loadImage(page(1))), std::runtime_error);

    // Would return at once, with no picture, if the failed load had left its mark of a running
    // reload behind.
    run(m_thumb->loadImage(page(2)));
    EXPECT_FALSE(m_thumb->thumbnail().isNull());
    EXPECT_EQ(m_thumb->page(), QStringLiteral("2"));
}

TEST_F(PageThumbnail, WhatTheViewsCommandsRaiseIsReportedAndTheThumbnailLoadsAgain)
{
    using Shared::Services::CrashReporter;
    QStringList reports;
    // The sink refers to a local list, so it is cleared at the end of the test, before that list
    // goes away.
    CrashReporter::setSink([&reports](std::exception_ptr, const QString &where) { reports.append(where); });
    // A command has no caller to catch its exception, so each reports under a text of its own,
    // which the rows check.
    const struct
    {
        const char *name;
        std::function<void(ArchiveImageViewModel &, const ImagePageSet &)> command;
        const char *reportedAs;
    } cases[] = {
        {"load", [](ArchiveImageViewModel &thumb,
                    const ImagePageSet &set) { thumb.loadImageCommand(set.id, set.image, set.page); },
         "loading a page thumbnail"},
        {"reload", [](ArchiveImageViewModel &thumb, const ImagePageSet &) { thumb.reloadCommand(false); },
         "reloading a page thumbnail"},
    };
    // Gives the thumbnail a page first, since a reload carries none of its own.
    run(m_thumb->loadImage(page(1)));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        m_decoding->failNext = true;
        c.command(*m_thumb, page(2));
        // The commands return before their work is done, so the test has to keep events running
        // until the report arrives.
        EXPECT_TRUE(spinUntil([&] { return !reports.isEmpty(); }));
        EXPECT_EQ(reports, QStringList{QString::fromLatin1(c.reportedAs)});
        // A reload that works after each failure shows that the command did not leave the
        // thumbnail busy.
        run(m_thumb->reload(false));
        EXPECT_FALSE(m_thumb->thumbnail().isNull());
    }
    CrashReporter::setSink({});
}

TEST(PageThumbnailTexts, FormatAndResolution)
{
    // With no dot at all the whole text is taken, so "noextension" becomes "NOEXTENSION"; with a
    // dot at the very end nothing is left and the format is empty. Upper case is applied whatever
    // the spelling was, as "PnG" shows.
    const struct
    {
        const char *path;
        const char *format;
    } formats[] = {
        {"./api/archives/abc/page?path=001.jpeg", "JPEG"},
        {"scans/page.PnG", "PNG"},
        {"a.tar.webp", "WEBP"},
        // Only what follows the last dot counts, wherever it is.
        {"chapter.v2/page", "V2/PAGE"},
        {"noextension", "NOEXTENSION"},
        {"trailing.", ""},
    };
    for (const auto &row : formats)
        EXPECT_EQ(ArchiveImageViewModel::formatText(QString::fromLatin1(row.path)), QString::fromLatin1(row.format))
            << row.path;

    EXPECT_EQ(ArchiveImageViewModel::resolutionText(QSize(1200, 1800)), QStringLiteral("1200x1800"));
    EXPECT_EQ(ArchiveImageViewModel::resolutionText(QSize(0, 0)), QStringLiteral("0x0"));
    // A default QSize is invalid and holds -1 by -1, which must not show up as "-1x-1".
    EXPECT_EQ(ArchiveImageViewModel::resolutionText(QSize()), QStringLiteral("0x0"));
}

} // namespace
} // namespace Tavrel::Testing
