#include "tests/Ui/Archive/ArchiveTabFixture.h"

#include "Shared/Models/Enums.h"
#include "Ui/Views/Tabs/Content/ArchiveReader.h"
#include "tests/Support/ImageChecks.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace Tavrel::Testing {
namespace {

using Shared::Models::AppTheme;

// The library, an archive tab and its reader, in the light and in the dark theme: the looks of their templates
// read back in each theme, with the window's grabs in <build>/screenshots/offscreen/Theme-<View>-<theme>.png.
class ThemeLooksTest : public ArchiveTabFixture
{
protected:
    [[nodiscard]] QColor colour(const char *name) const { return themeColor(m_harness->engine(), name); }

    void switchTo(AppTheme theme)
    {
        m_settings->setTheme(theme);
        ASSERT_TRUE(spinUntil([&] {
            return Testing::theme(m_harness->engine())->property("dark").toBool() == (theme == AppTheme::Dark);
        }));
    }

    void screenshot(const QString &name)
    {
        const QString screenshots = QStringLiteral(QT_TESTCASE_BUILDDIR "/../screenshots/offscreen");
        QDir().mkpath(screenshots);
        const QString path = QDir(screenshots).absoluteFilePath(name);
        ASSERT_TRUE(saveScreenshot(window(), path));
        EXPECT_TRUE(looksDrawn(path)) << name.toStdString();
    }

    // A visible item of that name inside `root`, or null.
    static QQuickItem *shown(QQuickItem *root, const QString &name)
    {
        return findItemWhere(root, [&name](QQuickItem *item) {
            return item->objectName() == name && item->isVisible();
        });
    }
};

// One side's two corners round, the other's square, left to right: top left, top right, bottom right, bottom
// left.
std::array<int, 4> corners(QQuickItem *box)
{
    return {box->property("topLeftRadius").toInt(), box->property("topRightRadius").toInt(),
            box->property("bottomRightRadius").toInt(), box->property("bottomLeftRadius").toInt()};
}

// A text's padding: left, top, right, bottom.
std::array<int, 4> paddings(QQuickItem *text)
{
    return {text->property("leftPadding").toInt(), text->property("topPadding").toInt(),
            text->property("rightPadding").toInt(), text->property("bottomPadding").toInt()};
}

TEST_F(ThemeLooksTest, TheLibraryAnArchiveTabAndTheReaderInBothThemes)
{
    m_server->library().updateArchive(m_fakeIds.at(0), [](Tools::FakeArchive &archive) { archive.isNew = true; });
    connectHost();
    ASSERT_FALSE(HasFatalFailure());
    // Bookmarked from its card, as its menu does.
    QQuickItem *newCard = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem *badge = shown(pageView(), QStringLiteral("NewBadge"));
        for (QQuickItem *up = badge; up && !newCard; up = up->parentItem()) {
            if (up->objectName() == QLatin1String("ArchiveCard"))
                newCard = up;
        }
        return newCard != nullptr;
    }));
    QObject *viewModel = newCard->property("viewModel").value<QObject *>();
    ASSERT_NE(viewModel, nullptr);
    QMetaObject::invokeMethod(viewModel, "changeBookmarkCommand", Q_ARG(bool, true));
    Ui::Views::Tabs::ArchiveTab *opened = nullptr;

    for (const AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
        const QString suffix = theme == AppTheme::Light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(suffix.toStdString());
        switchTo(theme);
        ASSERT_FALSE(HasFatalFailure());

        // The library: every card drawn in full, the new and bookmarked one with its two badges on the accent.
        m_tabs->setCurrentIndex(0);
        QQuickItem *newBadge = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            const QList<QQuickItem *> cards = findItems(pageView(), QStringLiteral("ArchiveCard"));
            for (QQuickItem *card : cards) {
                auto *root = card->property("fadeTarget").value<QQuickItem *>();
                if (!card->isVisible() || !root || root->opacity() < 1)
                    return false;
            }
            newBadge = shown(pageView(), QStringLiteral("NewBadge"));
            return cards.size() == 4 && newBadge && shown(pageView(), QStringLiteral("BookmarkBadge"));
        })) << "the cards never came in full";
        for (QQuickItem *badge : {newBadge, shown(pageView(), QStringLiteral("BookmarkBadge"))}) {
            EXPECT_EQ(badge->property("fillColor").value<QColor>(), colour("accentFillColorDefault"));
            EXPECT_EQ(badge->property("borderColor").value<QColor>(), colour("accentControlElevationBorder"));
            EXPECT_EQ(badge->property("borderBottomColor").value<QColor>(),
                      colour("accentControlElevationBorderBottom"));
            EXPECT_EQ(badge->property("radius").toInt(), 4);
        }
        QQuickItem *cardThumbnail = shown(pageView(), QStringLiteral("Thumbnail"));
        ASSERT_NE(cardThumbnail, nullptr);
        EXPECT_EQ(cardThumbnail->property("cornerRadius").toInt(), 4);
        // A card's measures: 200 wide, its title in 16 px inside 5, 1, 5, 1, its thumbnail band 275 high, the
        // missing-image mark 34, and the badges' text in 16 px inside 6, 2, 6, 2 on the accent's text colour.
        EXPECT_EQ(newCard->width(), 200);
        QQuickItem *title = findItem(newCard, QStringLiteral("Title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(paddings(title), (std::array<int, 4>{5, 1, 5, 1}));
        EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 16);
        EXPECT_EQ(findItem(newCard, QStringLiteral("Thumbnail"))->height(), 275);
        EXPECT_EQ(findItem(newCard, QStringLiteral("MissingImage"))->property("size").toInt(), 34);
        EXPECT_EQ(findItem(newCard, QStringLiteral("TagsLine"))->property("leftPadding").toInt(), 2);
        for (QQuickItem *badge : {newBadge, shown(pageView(), QStringLiteral("BookmarkBadge"))}) {
            QQuickItem *text = findItemWhere(badge, [](QQuickItem *item) { return item->inherits("QQuickText"); });
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(paddings(text), (std::array<int, 4>{6, 2, 6, 2}));
            EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), 16);
            EXPECT_EQ(text->property("color").value<QColor>(), colour("textOnAccentFillColorPrimary"));
        }
        // Under the pointer a card's frame takes the secondary subtle fill and its texts the secondary colour;
        // away from it, the frame's own fill comes back.
        QQuickItem *frame = newCard->parentItem();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->objectName(), QStringLiteral("FullArchive"));
        QQuickItem *frameFill = findItem(frame, QStringLiteral("FullArchiveBackground"));
        ASSERT_NE(frameFill, nullptr);
        QTest::mouseMove(window(), frame->mapToScene(QPointF(frame->width() / 2, frame->height() / 2)).toPoint());
        EXPECT_TRUE(spinUntil([&] { return frameFill->isVisible(); }));
        EXPECT_EQ(frameFill->property("color").value<QColor>(), colour("subtleFillColorSecondary"));
        EXPECT_EQ(frameFill->property("radius").toInt(), 4);
        EXPECT_EQ(title->property("color").value<QColor>(), colour("textFillColorSecondary"));
        QTest::mouseMove(window(), QPoint(window()->width() - 2, window()->height() - 2));
        EXPECT_TRUE(spinUntil([&] { return !frameFill->isVisible(); }));
        EXPECT_EQ(title->property("color").value<QColor>(), colour("textFillColorPrimary"));
        // The notification bar lies on the window's own colour.
        QQuickItem *bar = item(QStringLiteral("Notifications"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->property("color").value<QColor>(), colour("solidBackgroundFillColorBase"));
        screenshot(QStringLiteral("Theme-Library-%1.png").arg(suffix));

        // The archive tab: its "New!" mark, its label and value pairs and its page thumbnails.
        if (!opened) {
            opened = open(0);
        } else {
            m_tabs->setCurrentIndex(1);
        }
        ASSERT_NE(opened, nullptr);
        QQuickItem *content = nullptr;
        QQuickItem *pageBadge = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            content = contentView(opened);
            pageBadge = content ? findItem(content, QStringLiteral("PageBadge")) : nullptr;
            QQuickItem *thumbnail = content ? shown(content, QStringLiteral("ArchiveImage")) : nullptr;
            QQuickItem *picture = thumbnail ? findItem(thumbnail, QStringLiteral("Thumbnail")) : nullptr;
            return loadedPage(opened) && content->isVisible() && pageBadge && picture
                && picture->property("decodedHeight").toInt() > 0;
        })) << "the archive's page never came";
        QQuickItem *pageMark = shown(content, QStringLiteral("NewBadge"));
        ASSERT_NE(pageMark, nullptr);
        EXPECT_FALSE(pageMark->inherits("QQuickAbstractButton")) << "a mark, not a button";
        EXPECT_EQ(pageMark->property("fillColor").value<QColor>(), colour("accentFillColorDefault"));
        QQuickItem *label = findItem(content, QStringLiteral("DetailLabelBox"));
        QQuickItem *value = findItem(content, QStringLiteral("DetailValueBox"));
        ASSERT_TRUE(label && value);
        EXPECT_EQ(corners(label), (std::array<int, 4>{4, 0, 0, 4}));
        EXPECT_EQ(corners(value), (std::array<int, 4>{0, 4, 4, 0}));
        EXPECT_EQ(label->property("borderWidth").toInt(), 1);
        EXPECT_EQ(label->property("borderColor").value<QColor>(), colour("controlElevationBorder"));
        EXPECT_EQ(label->property("borderBottomColor").value<QColor>(), colour("controlElevationBorderBottom"));
        EXPECT_EQ(label->property("color").value<QColor>(), colour("controlFillColorDefault"));
        EXPECT_EQ(value->property("borderWidth").toInt(), 0);
        EXPECT_EQ(value->property("color").value<QColor>(), colour("controlStrongStrokeColorDisabled"));
        EXPECT_EQ(label->height(), value->height()) << "the two halves of a pair are one height";
        EXPECT_EQ(pageBadge->property("fillColor").value<QColor>(), colour("gridOverGridBackground"));
        EXPECT_EQ(pageBadge->property("borderColor").value<QColor>(), colour("surfaceStrokeColorFlyout"));
        EXPECT_EQ(findItem(content, QStringLiteral("Thumbnail"))->property("cornerRadius").toInt(), 4);
        // A page thumbnail: 200 by 275 and clipped, its badges 4 inside its edges and, with the pointer away,
        // 32 further down, under the clipped edge; the page number in 16 px inside 6, 2, 6, 2; "Reload" with
        // its glyph.
        QQuickItem *tile = shown(content, QStringLiteral("ArchiveImage"));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->size(), QSizeF(200, 275));
        EXPECT_TRUE(tile->clip());
        QQuickItem *overlay = findItem(tile, QStringLiteral("Overlay"));
        ASSERT_NE(overlay, nullptr);
        EXPECT_DOUBLE_EQ(overlay->x(), 4);
        EXPECT_DOUBLE_EQ(overlay->width(), 200 - 8);
        EXPECT_DOUBLE_EQ(overlay->mapToItem(tile, QPointF(0, overlay->height())).y(), 275 - 4 + 32);
        QQuickItem *pageNumber = findItem(tile, QStringLiteral("PageNumber"));
        ASSERT_NE(pageNumber, nullptr);
        EXPECT_EQ(paddings(pageNumber), (std::array<int, 4>{6, 2, 6, 2}));
        EXPECT_EQ(pageNumber->property("font").value<QFont>().pixelSize(), 16);
        EXPECT_EQ(pageNumber->property("color").value<QColor>(), colour("textFillColorPrimary"));
        QObject *reload = tile->findChild<QObject *>(QStringLiteral("ReloadThumbnail"));
        ASSERT_NE(reload, nullptr);
        EXPECT_EQ(reload->property("glyph").toInt(), 0xE149);
        // The screenshot with every page thumbnail in the window drawn, as far as they come in time.
        spinUntil([&] {
            for (QQuickItem *page : findItems(content, QStringLiteral("ArchiveImage"))) {
                QQuickItem *picture = findItem(page, QStringLiteral("Thumbnail"));
                const bool inWindow = page->isVisible() && page->mapToScene(QPointF(0, 0)).y() < window()->height();
                if (inWindow && picture && picture->property("decodedHeight").toInt() == 0)
                    return false;
            }
            return true;
        });
        screenshot(QStringLiteral("Theme-ArchiveTab-%1.png").arg(suffix));

        // Its reader, on the theme's reader background.
        Ui::Views::Tabs::Content::ArchiveReader *reader = opened->content()->reader();
        reader->openReader(0);
        ASSERT_TRUE(spinUntil([&] { return reader->readerShown() && !reader->readerBusy(); }));
        ASSERT_TRUE(spinUntil([&] {
            QQuickItem *control = shown(content, QStringLiteral("ReaderControl"));
            return control != nullptr;
        }));
        QQuickItem *background = findItem(content, QStringLiteral("ReaderBackground"));
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->property("color").value<QColor>(), colour("readerBackground"));
        screenshot(QStringLiteral("Theme-Reader-%1.png").arg(suffix));
        reader->closeReader();
        ASSERT_TRUE(spinUntil([&] { return !reader->readerShown() && !reader->readerBusy(); }));
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// The largest difference of one channel between two pictures of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

// A resting card's cover is drawn opaque, its corners blended over the frame's fill, and looks as the cover with
// transparent corners over the frame did, at rest and under the pointer, in both themes.
TEST_F(ThemeLooksTest, ACardsCoverLooksAsWithTransparentCornersAtRestAndUnderThePointer)
{
    connectHost();
    ASSERT_FALSE(HasFatalFailure());
    // A cover the band shows at its own size, as it shows most: one the renderer resamples keeps its
    // transparent corners.
    QQuickItem *thumbnail = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        const QList<QQuickItem *> cards = findItems(pageView(), QStringLiteral("ArchiveCard"));
        thumbnail = nullptr;
        for (QQuickItem *card : cards) {
            auto *root = card->property("fadeTarget").value<QQuickItem *>();
            QQuickItem *picture = findItem(card, QStringLiteral("Thumbnail"));
            if (!card->isVisible() || !root || root->opacity() < 1 || !picture
                || picture->property("decodedHeight").toInt() == 0)
                return false;
            if (!thumbnail && picture->property("decodedHeight").toInt() == picture->height()
                && picture->property("decodedWidth").toInt() <= picture->width())
                thumbnail = picture;
        }
        return cards.size() == 4;
    })) << "the cards never came in full";
    ASSERT_NE(thumbnail, nullptr) << "no cover at its own size";
    QQuickItem *frame = thumbnail->parentItem();
    while (frame && frame->objectName() != QLatin1String("FullArchive"))
        frame = frame->parentItem();
    ASSERT_NE(frame, nullptr);
    QQuickItem *frameFill = findItem(frame, QStringLiteral("FullArchiveBackground"));
    ASSERT_NE(frameFill, nullptr);
    // The frame with its shadow around it.
    const QRect area = frame->mapRectToScene(QRectF(-8, -6, frame->width() + 16, frame->height() + 16))
                           .toAlignedRect()
                           .intersected(QRect(QPoint(0, 0), window()->size()));
    const QPoint centre = frame->mapToScene(QPointF(frame->width() / 2, frame->height() / 2)).toPoint();
    const QPoint away(window()->width() - 2, window()->height() - 2);
    const auto backdropAlpha = [&] { return thumbnail->property("cornerBackdrop").value<QColor>().alpha(); };
    const auto grab = [&] { return window()->grabWindow().convertToFormat(QImage::Format_RGB32).copy(area); };
    struct Looks
    {
        QImage resting;
        QImage hovered;
        QImage restingAgain;
    };
    const auto looks = [&](AppTheme theme, Looks &into, bool opaqueAtRest) {
        switchTo(theme);
        ASSERT_FALSE(HasFatalFailure());
        QTest::mouseMove(window(), away);
        ASSERT_TRUE(spinUntil([&] { return !frameFill->isVisible(); }));
        EXPECT_EQ(backdropAlpha(), opaqueAtRest ? 255 : 0);
        into.resting = grab();
        QTest::mouseMove(window(), centre);
        ASSERT_TRUE(spinUntil([&] { return frameFill->isVisible(); }));
        EXPECT_EQ(backdropAlpha(), 0) << "the pointer's fill lies under it";
        into.hovered = grab();
        QTest::mouseMove(window(), away);
        ASSERT_TRUE(spinUntil([&] { return !frameFill->isVisible(); }));
        into.restingAgain = grab();
    };
    const AppTheme themes[] = {AppTheme::Light, AppTheme::Dark};
    Looks now[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "light" : "dark");
        looks(themes[i], now[i], true);
        ASSERT_FALSE(HasFatalFailure());
    }
    // The cover as it was: its corners transparent over whatever the frame draws.
    ASSERT_TRUE(QQmlProperty::write(thumbnail, QStringLiteral("cornerBackdrop"), QColor(Qt::transparent)));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "light" : "dark");
        Looks before;
        looks(themes[i], before, false);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_LE(largestDifference(now[i].resting, before.resting), 1);
        EXPECT_LE(largestDifference(now[i].restingAgain, before.resting), 1);
        EXPECT_LE(largestDifference(now[i].hovered, before.hovered), 1);
        EXPECT_GT(largestDifference(now[i].resting, now[i].hovered), 1) << "the pointer's fill shows";
    }
}

} // namespace
} // namespace Tavrel::Testing
