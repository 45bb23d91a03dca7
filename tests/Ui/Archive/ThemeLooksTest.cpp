#include "tests/Ui/Archive/ArchiveTabFixture.h"

#include "Shared/Models/Enums.h"
#include "Ui/Views/Items/ArchiveCell.h"
#include "Ui/Views/Tabs/Content/ArchiveReader.h"
#include "tests/Support/ImageChecks.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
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
        for (QQuickItem *card : findItems(pageView(), QStringLiteral("ArchiveCard"))) {
            if (card->property("isNew").toBool())
                newCard = card;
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
            return cards.size() == 4;
        })) << "the cards never came in full";
        // Its live items made as a user's pointer makes them, onto the card.
        ASSERT_NE(liveItem(newCard, QStringLiteral("Root")), nullptr);
        ASSERT_TRUE(spinUntil([&] {
            newBadge = shown(newCard, QStringLiteral("NewBadge"));
            return newBadge && shown(newCard, QStringLiteral("BookmarkBadge"));
        }));
        for (QQuickItem *badge : {newBadge, shown(newCard, QStringLiteral("BookmarkBadge"))}) {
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
        for (QQuickItem *badge : {newBadge, shown(newCard, QStringLiteral("BookmarkBadge"))}) {
            QQuickItem *text = findItemWhere(badge, [](QQuickItem *item) { return item->inherits("QQuickText"); });
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(paddings(text), (std::array<int, 4>{6, 2, 6, 2}));
            EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), 16);
            EXPECT_EQ(text->property("color").value<QColor>(), colour("textOnAccentFillColorPrimary"));
        }
        // Under the pointer a card's frame takes the secondary subtle fill and its texts the secondary colour;
        // away from it, the card rests as its picture: the frame's own fill and the primary text colour, with
        // none of the live items left.
        QQuickItem *frame = newCard->parentItem();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->objectName(), QStringLiteral("FullArchive"));
        const QPointer<QQuickItem> frameFill = findItem(frame, QStringLiteral("FullArchiveBackground"));
        ASSERT_NE(frameFill, nullptr);
        EXPECT_TRUE(spinUntil([&] { return frameFill->isVisible(); }));
        EXPECT_EQ(frameFill->property("color").value<QColor>(), colour("subtleFillColorSecondary"));
        EXPECT_EQ(frameFill->property("radius").toInt(), 4);
        EXPECT_EQ(title->property("color").value<QColor>(), colour("textFillColorSecondary"));
        QTest::mouseMove(window(), QPoint(window()->width() - 2, window()->height() - 2));
        auto *cardPicture = qobject_cast<Ui::Views::Items::ArchiveCell *>(frame);
        ASSERT_NE(cardPicture, nullptr);
        ASSERT_NE(cardPicture->pool(), nullptr);
        EXPECT_TRUE(spinUntil([&] { return !frameFill && cardPicture->pictureShown(); }));
        EXPECT_EQ(cardPicture->look().foreground, colour("textFillColorPrimary"));
        EXPECT_EQ(cardPicture->pool()->frame().fileName(),
                  theme == AppTheme::Light ? QStringLiteral("ArchiveCardLight.png")
                                           : QStringLiteral("ArchiveCardDark.png"));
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

// `top` drawn over the opaque `beneath`.
QColor over(QColor top, QColor beneath)
{
    const double a = top.alphaF();
    const auto channel = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
    return QColor(channel(top.red(), beneath.red()), channel(top.green(), beneath.green()),
                  channel(top.blue(), beneath.blue()));
}

bool within1(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
        && std::abs(a.blue() - b.blue()) <= 1;
}

// A resting card's frame picture holds the frame's fill as it shows over the tab's background, opaque inside
// the card, so that the renderer copies it there instead of blending it; the card looks as the fill drawn over
// the tab, in both themes.
TEST_F(ThemeLooksTest, ARestingCardsFramePictureIsTheFillOverTheTabOpaqueInsideTheCard)
{
    connectHost();
    ASSERT_FALSE(HasFatalFailure());
    for (const AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
        SCOPED_TRACE(theme == AppTheme::Light ? "light" : "dark");
        switchTo(theme);
        ASSERT_FALSE(HasFatalFailure());
        const QColor fill = over(colour("controlFillColorDefault"), colour("tabContentBackground"));
        const QImage picture =
            QImage(theme == AppTheme::Light ? QStringLiteral(":/Tavrel/Ui/Assets/ArchiveCardLight.png")
                                            : QStringLiteral(":/Tavrel/Ui/Assets/ArchiveCardDark.png"))
                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(picture.isNull());
        // The card lies 8 in from the picture's sides, 6 from its top and 10 from its bottom, its corners
        // rounded at 4 and smoothed a pixel further.
        int off = 0;
        for (int y = 6 + 5; y < picture.height() - 10 - 5; ++y) {
            for (int x = 8; x < picture.width() - 8; ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                off += pixel.alpha() == 255 && within1(pixel, fill) ? 0 : 1;
            }
        }
        EXPECT_EQ(off, 0) << "pixels inside the card that are not the fill, opaque";

        QQuickItem *frame = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            frame = shown(pageView(), QStringLiteral("FullArchive"));
            return frame != nullptr;
        }));
        QTest::mouseMove(window(), QPoint(window()->width() - 2, window()->height() - 2));
        // At rest the card is its picture: no frame fill of its own is left.
        auto *cardPicture = qobject_cast<Ui::Views::Items::ArchiveCell *>(frame);
        ASSERT_NE(cardPicture, nullptr);
        ASSERT_TRUE(spinUntil([&] {
            return !findItem(frame, QStringLiteral("FullArchiveBackground")) && cardPicture->pictureShown()
                && cardPicture->ready();
        }));
        // Left of the title, inside its padding.
        const QPoint beside = frame->mapToScene(cardPicture->cardRect().topLeft() + QPointF(2, 10)).toPoint();
        const QColor shownFill = window()->grabWindow().pixelColor(beside);
        EXPECT_TRUE(within1(shownFill, fill)) << shownFill.name().toStdString() << " for " << fill.name().toStdString();
    }
}

} // namespace
} // namespace Tavrel::Testing
