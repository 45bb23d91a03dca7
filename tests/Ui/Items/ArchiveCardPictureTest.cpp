#include "Shared/Models/Enums.h"
#include "Shared/Models/Main/Archive.h"
#include "Ui/Extensions/Animations.h"
#include "Ui/Views/Controls/ArchiveList.h"
#include "Ui/Views/Items/ArchiveCell.h"
#include "Ui/Views/Items/GenericArchiveItem.h"
#include "Ui/Views/Tabs/ArchivesTab.h"
#include "Ui/Views/Tabs/Content/ArchivesTabContent.h"
#include "tests/Ui/Pages/HostTabPageFixture.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::AppTheme;
using Ui::Views::Items::ArchiveCell;
using Ui::Views::Items::ArchivePictureLayer;

// Four archives whose cards show what a picture must hold: a long title and a tag line of stars, both cut
// short, with the "New!" badge and a tall cover; a bookmarked one; a wide cover; no cover at all.
class ArchiveCardPictureTest : public HostTabPageFixture
{
protected:
    static constexpr int longCard = 0;
    static constexpr int bookmarkedCard = 1;
    static constexpr int wideCard = 2;
    static constexpr int missingCard = 3;

    [[nodiscard]] int libraryArchives() const override { return 4; }

    void openLibrary()
    {
        auto &library = m_server->library();
        const auto archives = library.archives();
        ASSERT_EQ(archives.size(), 4);
        m_ids.clear();
        for (const auto &archive : archives)
            m_ids << archive.id;
        library.updateArchive(m_ids.at(longCard), [](auto &archive) {
            archive.title = QStringLiteral("A title much too long for one line of a card, cut short at its end");
            archive.tags = QStringLiteral("rating:⭐⭐⭐⭐, artist:someone with a long name, parody:original, "
                                          "language:english, group:circle, female:glasses, misc:full colour");
            archive.isNew = true;
        });
        library.updateArchive(m_ids.at(bookmarkedCard), [](auto &archive) {
            archive.title = QStringLiteral("Short");
            archive.tags = QStringLiteral("rating:⭐⭐, artist:me");
            archive.isNew = false;
        });
        // Its wide cover is handed to its card once it shows.
        library.updateArchive(m_ids.at(wideCard), [](auto &archive) { archive.isNew = false; });
        library.updateArchive(m_ids.at(missingCard), [](auto &archive) {
            archive.isNew = false;
            archive.thumbnailPage = 999;
        });
        openHostPage();
        if (HasFatalFailure())
            return;
        auto *tab = dynamic_cast<Ui::Views::Tabs::ArchivesTab *>(m_tabs->currentTab().get());
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(spinUntil([tab] { return tab->tabContent()->list()->firstLoadDone(); }));
        ASSERT_TRUE(spinUntil([this] { return findItems(pageView(), QStringLiteral("FullArchive")).size() == 4; }));
    }

    // The grid's frame (the clickable card) of an archive of the library.
    [[nodiscard]] QQuickItem *frameOf(int card) const
    {
        for (QQuickItem *frame : findItems(pageView(), QStringLiteral("FullArchive"))) {
            if (frame->property("archive").value<Shared::Models::Main::Archive>().arcid == m_ids.at(card))
                return frame;
        }
        return nullptr;
    }

    // The cell itself draws the resting card's picture.
    [[nodiscard]] static ArchiveCell *pictureOf(QQuickItem *frame) { return qobject_cast<ArchiveCell *>(frame); }

    [[nodiscard]] static QQuickItem *lookOf(QQuickItem *frame)
    {
        ArchiveCell *cell = pictureOf(frame);
        return cell ? cell->card() : nullptr;
    }

    // The middle of the card's thumbnail band, in the window.
    [[nodiscard]] static QPoint bandCentre(QQuickItem *frame)
    {
        const QRectF card = pictureOf(frame)->cardRect();
        return frame
            ->mapToScene(card.topLeft()
                         + QPointF(card.width() / 2, lookOf(frame)->property("titleHeight").toInt()
                                                         + Ui::Views::Items::GenericArchiveItem::ThumbnailHeight / 2))
            .toPoint();
    }

    // The card's live items show in the cell, and the cell's picture does not.
    [[nodiscard]] static bool liveDrawn(QQuickItem *frame)
    {
        QQuickItem *look = lookOf(frame);
        QQuickItem *title = findItem(look, QStringLiteral("Title"));
        return title && title->opacity() == 1 && !title->property("text").toString().isEmpty()
            && look->parentItem() == frame && !pictureOf(frame)->pictureShown();
    }

    // The cell shows its card's picture, painted, and the card is out of the scene.
    [[nodiscard]] static bool picturedAtRest(QQuickItem *frame)
    {
        QQuickItem *look = lookOf(frame);
        return pictureOf(frame)->pictureShown() && pictureOf(frame)->ready() && look->parentItem() == nullptr
            && !findItem(look, QStringLiteral("LiveCard"));
    }

    // What the window shows of the card and the room around it that its picture covers.
    [[nodiscard]] QImage grabCard(QQuickItem *frame) const
    {
        constexpr int margin = ArchiveCell::margin;
        const QRectF card = pictureOf(frame)->cardRect();
        const QPoint at = frame->mapToScene(card.topLeft() - QPointF(margin, margin)).toPoint();
        const QSize size(int(card.width()) + 2 * margin, int(card.height()) + 2 * margin);
        return window()->grabWindow().copy(QRect(at, size)).convertToFormat(QImage::Format_RGB32);
    }

    void switchTo(AppTheme theme)
    {
        m_settings->setTheme(theme);
        ASSERT_TRUE(spinUntil([&] {
            return Testing::theme(m_harness->engine())->property("dark").toBool() == (theme == AppTheme::Dark);
        }));
    }

    QStringList m_ids;
};

// Pixels of `a` and `b` whose channels differ by more than the tolerance `lenient` gives them (none where it
// gives none); the two are saved with the pixels off marked when any is.
int differing(const QImage &a, const QImage &b, const std::function<int(int, int)> &lenient, const QString &name)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int off = 0;
    QImage marked = a;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            if (most > lenient(x, y)) {
                ++off;
                marked.setPixel(x, y, qRgb(255, 0, 255));
            }
        }
    }
    if (off > 0) {
        const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR "/../screenshots/offscreen");
        QDir().mkpath(folder);
        a.save(QDir(folder).absoluteFilePath(name + QStringLiteral("-picture.png")));
        b.save(QDir(folder).absoluteFilePath(name + QStringLiteral("-live.png")));
        marked.save(QDir(folder).absoluteFilePath(name + QStringLiteral("-off.png")));
    }
    return off;
}

TEST_F(ArchiveCardPictureTest, ARestingCardsPictureLooksAsTheLiveCardInBothThemes)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    QObject *bookmarking = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem *frame = frameOf(bookmarkedCard);
        QQuickItem *look = frame ? lookOf(frame) : nullptr;
        bookmarking = look ? look->property("viewModel").value<QObject *>() : nullptr;
        return bookmarking != nullptr;
    }));
    QMetaObject::invokeMethod(bookmarking, "changeBookmarkCommand", Q_ARG(bool, true));
    // A cover wider than the band: fitted to its width, centred across its height.
    QImage wide(300, 120, QImage::Format_RGB32);
    for (int x = 0; x < wide.width(); ++x) {
        for (int y = 0; y < wide.height(); ++y)
            wide.setPixel(x, y, qRgb(x * 255 / wide.width(), 90, y * 255 / wide.height()));
    }
    QQuickItem *wideLook = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem *frame = frameOf(wideCard);
        wideLook = frame ? lookOf(frame) : nullptr;
        return wideLook && !wideLook->property("cover").value<QImage>().isNull();
    }));
    wideLook->setProperty("cover", wide);

    for (const AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
        const QString themeName = theme == AppTheme::Light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(themeName.toStdString());
        switchTo(theme);
        ASSERT_FALSE(HasFatalFailure());
        for (const int card : {longCard, bookmarkedCard, wideCard, missingCard}) {
            SCOPED_TRACE(card);
            QQuickItem *frame = frameOf(card);
            ASSERT_NE(frame, nullptr);
            ArchiveCell *picture = pictureOf(frame);
            ASSERT_NE(picture, nullptr);
            QQuickItem *look = lookOf(frame);
            ASSERT_TRUE(spinUntil([&] {
                return picture->pictureShown() && picture->ready()
                    && (card != bookmarkedCard || !picture->look().bookmarkText.isEmpty())
                    && (card != missingCard || picture->look().missingImage)
                    && (card == missingCard || !picture->look().cover.isNull())
                    && (card != wideCard || picture->look().cover.cacheKey() == wide.cacheKey());
            }));
            EXPECT_EQ(findItem(look, QStringLiteral("LiveCard")), nullptr) << "no live items behind its picture";
            // The two grabs of one cover: a card that loads its cover again in between (the grid settles its
            // size as the first frames come) is grabbed again.
            QImage pictured;
            QImage live;
            for (int attempt = 0; attempt < 5; ++attempt) {
                ASSERT_TRUE(spinUntil([&] { return picture->pictureShown() && picture->ready(); }));
                const qint64 cover = picture->look().cover.cacheKey();
                pictured = grabCard(frame);
                frame->setProperty("pictures", false);
                ASSERT_TRUE(spinUntil([&] { return liveDrawn(frame); }));
                live = grabCard(frame);
                // The live thumbnail shows the card's cover from the first frame it is there.
                QQuickItem *thumbnail = findItem(look, QStringLiteral("Thumbnail"));
                ASSERT_NE(thumbnail, nullptr);
                EXPECT_EQ(thumbnail->property("image").value<QImage>().cacheKey(),
                          look->property("cover").value<QImage>().cacheKey());
                frame->setProperty("pictures", true);
                if (look->property("cover").value<QImage>().cacheKey() == cover)
                    break;
            }

            // Every pixel of the card within one level (in some runs the window's blending rounds the other way
            // from the picture's) but in the badges along the band's foot: the software renderer fills a rounded
            // rectangle through a picture of it drawn at a whole-pixel size, and its fills come out up to 14
            // levels off the colour painted here. Around the card, its shadow over half the room to the next
            // card lacks the faint rim of the neighbour's shadow.
            constexpr int margin = ArchiveCell::margin;
            const int bandBottom = margin + picture->look().titleHeight
                                   + int(Ui::Views::Items::GenericArchiveItem::ThumbnailHeight);
            const QRect badges(0, bandBottom - 32, pictured.width(), 32);
            const QRect inside = pictured.rect().adjusted(margin, margin, -margin, -margin);
            const auto lenient = [&](int x, int y) {
                return !inside.contains(x, y) ? 8 : badges.contains(x, y) ? 16 : 1;
            };
            EXPECT_EQ(differing(pictured, live, lenient, QStringLiteral("CardPicture-%1-%2").arg(card).arg(themeName)),
                      0);
        }
    }
}

TEST_F(ArchiveCardPictureTest, TheLiveCardShowsUnderThePointerPressedFocusedOrWithAPopupOpenAndThePictureAtRest)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *frame = frameOf(longCard);
    ASSERT_NE(frame, nullptr);
    ArchiveCell *picture = pictureOf(frame);
    QQuickItem *look = lookOf(frame);
    ASSERT_TRUE(picture && look);
    // At rest the card is its picture, out of the scene, and its live items are gone.
    const auto pictured = [&] { return picturedAtRest(frame); };
    const QPoint centre = frame->mapToScene(pictureOf(frame)->cardRect().center()).toPoint();
    const QPoint away(window()->width() - 2, window()->height() - 2);
    ASSERT_TRUE(spinUntil(pictured));
    const int paints = picture->paints();

    QTest::mouseMove(window(), centre);
    EXPECT_TRUE(spinUntil([&] { return liveDrawn(frame); })) << "under the pointer";
    QTest::mouseMove(window(), away);
    EXPECT_TRUE(spinUntil(pictured)) << "the pointer gone";

    QTest::mouseMove(window(), centre);
    QTest::mousePress(window(), Qt::RightButton, Qt::NoModifier, centre);
    QTest::mouseRelease(window(), Qt::RightButton, Qt::NoModifier, centre);
    QObject *menu = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        menu = look->property("menu").value<QObject *>();
        return menu && menu->property("opened").toBool();
    }));
    QTest::mouseMove(window(), away);
    QTest::qWait(0);
    EXPECT_TRUE(liveDrawn(frame)) << "with its menu open, the pointer gone";
    QMetaObject::invokeMethod(menu, "close");
    EXPECT_TRUE(spinUntil(pictured)) << "the menu closed";

    look->setProperty("tagsFlyoutOpen", true);
    EXPECT_TRUE(spinUntil([&] { return liveDrawn(frame); })) << "with its tags flyout open";
    look->setProperty("tagsFlyoutOpen", false);
    EXPECT_TRUE(spinUntil(pictured)) << "the flyout closed";

    frame->forceActiveFocus();
    EXPECT_TRUE(spinUntil([&] { return liveDrawn(frame); })) << "focused";
    item(QStringLiteral("SearchBox"))->forceActiveFocus();
    EXPECT_TRUE(spinUntil(pictured)) << "the focus gone";

    // Pressed, the pointer dragged off the card before the button comes up.
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_TRUE(spinUntil([&] { return frame->property("pressed").toBool() && liveDrawn(frame); })) << "pressed";
    QTest::mouseMove(window(), away);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, away);
    EXPECT_TRUE(spinUntil([&] { return !frame->property("pressed").toBool(); }));
    // A press takes the focus as well.
    item(QStringLiteral("SearchBox"))->forceActiveFocus();
    EXPECT_TRUE(spinUntil(pictured)) << "released, the focus gone";

    EXPECT_EQ(picture->paints(), paints) << "coming back to rest shows the picture it had";
}

TEST_F(ArchiveCardPictureTest, ARebindNeverShowsTheLastArchivesPictureAndANewCoverRemakesIt)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *frame = frameOf(longCard);
    ASSERT_NE(frame, nullptr);
    ArchiveCell *picture = pictureOf(frame);
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(spinUntil([&] { return picture->pictureShown() && picture->ready(); }));
    const QString oldTitle = picture->look().title;

    // Bound to another archive, as a recycled cell is: the old picture is gone at once, before any frame, and
    // the frame shows alone until the new one is painted.
    const QVariant other = frameOf(bookmarkedCard)->property("archive");
    frame->setProperty("archive", other);
    EXPECT_FALSE(picture->ready());
    EXPECT_TRUE(picture->pictureShown());
    EXPECT_EQ(findItem(frame, QStringLiteral("LiveCard")), nullptr);
    const QImage blank = ArchiveCell::blankFrame(picture->look());
    ASSERT_FALSE(blank.isNull());
    EXPECT_EQ(grabCard(frame), blank.convertToFormat(QImage::Format_RGB32));
    ASSERT_TRUE(spinUntil([&] { return picture->pictureShown() && picture->ready(); }));
    EXPECT_EQ(picture->look().title, other.value<Shared::Models::Main::Archive>().title);
    EXPECT_NE(picture->look().title, oldTitle);

    // A cover handed to the card's image: painted into the picture, fitted and centred in the band.
    QImage cover(100, 150, QImage::Format_RGB32);
    cover.fill(QColor(200, 20, 30));
    QQuickItem *look = lookOf(frame);
    ASSERT_NE(look, nullptr);
    const int paints = picture->paints();
    QSignalSpy shown(picture, &ArchiveCell::imageShown);
    look->setProperty("cover", cover);
    EXPECT_FALSE(picture->ready());
    ASSERT_TRUE(spinUntil([&] { return picture->ready() && picture->pictureShown(); }));
    EXPECT_EQ(picture->paints(), paints + 1);
    EXPECT_TRUE(spinUntil([&] { return shown.count() == 1; })) << "told once its frame is on the screen";
    EXPECT_EQ(picture->look().cover.cacheKey(), cover.cacheKey());
    // Once the page has come in: it fades in as it opens.
    EXPECT_TRUE(spinUntil([&] { return window()->grabWindow().pixelColor(bandCentre(frame)) == QColor(200, 20, 30); }));
}

// The picture keeps no copy of its own once drawn: a card that leaves the window (as a grid's spare does) and comes
// back, its node gone meanwhile, shows its picture again, with its cover.
TEST_F(ArchiveCardPictureTest, ACardThatLeftTheWindowAndCameBackShowsItsPictureAgain)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *frame = frameOf(longCard);
    ASSERT_NE(frame, nullptr);
    ArchiveCell *picture = pictureOf(frame);
    QQuickItem *look = lookOf(frame);
    ASSERT_TRUE(picture && look);
    QImage cover(100, 150, QImage::Format_RGB32);
    cover.fill(QColor(30, 200, 40));
    QSignalSpy shown(picture, &ArchiveCell::imageShown);
    look->setProperty("cover", cover);
    ASSERT_TRUE(spinUntil([&] { return picture->ready() && picture->pictureShown() && !shown.isEmpty(); }));
    EXPECT_EQ(window()->grabWindow().pixelColor(bandCentre(frame)), QColor(30, 200, 40));

    QQuickItem *content = frame->parentItem();
    ASSERT_NE(content, nullptr);
    frame->setParentItem(nullptr);
    QSignalSpy swapped(window(), &QQuickWindow::frameSwapped);
    window()->update();
    ASSERT_TRUE(spinUntil([&] { return !swapped.isEmpty(); }));
    frame->setParentItem(content);
    EXPECT_TRUE(spinUntil([&] {
        return picture->ready() && picture->pictureShown()
            && window()->grabWindow().pixelColor(bandCentre(frame)) == QColor(30, 200, 40);
    })) << "the picture is back on screen";
    EXPECT_EQ(picture->look().cover.cacheKey(), cover.cacheKey());
}

// A resting cell of a grid drawn in software is one item: the grid's picture layer draws its card's picture and
// the cell holds no other item, whatever the card shows; the card, bound to the cell's archive, is out of the
// scene.
TEST_F(ArchiveCardPictureTest, ARestingPicturedCellHoldsNoOtherItem)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    for (const int card : {longCard, bookmarkedCard, wideCard, missingCard}) {
        SCOPED_TRACE(card);
        QQuickItem *frame = frameOf(card);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(spinUntil([&] { return picturedAtRest(frame); }));
        EXPECT_TRUE(frame->childItems().isEmpty());
        QQuickItem *look = lookOf(frame);
        EXPECT_EQ(look->window(), nullptr);
        EXPECT_EQ(look->property("archive").value<Shared::Models::Main::Archive>().arcid, m_ids.at(card));
    }
}

// The grid's cells draw nothing of their own: one layer under them draws every resting cell's picture, at the
// cell's place, and the page's background where no picture lies.
TEST_F(ArchiveCardPictureTest, OneLayerDrawsTheRestingCellsPicturesWhereTheCellsLie)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *frame = frameOf(longCard);
    ASSERT_NE(frame, nullptr);
    ArchiveCell *picture = pictureOf(frame);
    QQuickItem *content = frame->parentItem();
    ASSERT_TRUE(picture && content);
    QImage cover(100, 150, QImage::Format_RGB32);
    cover.fill(QColor(200, 20, 30));
    lookOf(frame)->setProperty("cover", cover);
    ASSERT_TRUE(spinUntil([&] {
        return picturedAtRest(frame) && window()->grabWindow().pixelColor(bandCentre(frame)) == QColor(200, 20, 30);
    }));
    EXPECT_EQ(content->findChildren<ArchivePictureLayer *>(Qt::FindDirectChildrenOnly).size(), 1);
    for (QQuickItem *cell : content->childItems()) {
        if (qobject_cast<ArchiveCell *>(cell)) {
            EXPECT_FALSE(cell->flags() & QQuickItem::ItemHasContents);
        }
    }

    // Moved into the room left of the first column, where no cell lies: the picture goes with it, and its place
    // shows the page.
    const QPoint before = bandCentre(frame);
    const int paints = picture->paints();
    frame->setX(frame->x() - frame->width());
    const QColor background = picture->pool()->background();
    EXPECT_TRUE(spinUntil([&] {
        const QImage shown = window()->grabWindow();
        return shown.pixelColor(bandCentre(frame)) == QColor(200, 20, 30) && shown.pixelColor(before) == background;
    }));
    EXPECT_EQ(picture->paints(), paints) << "moved, not painted again";
}

// A cover that comes, a card that goes live under the pointer and rests again, each repaints the screen where its
// picture lies and no more; the screen then shows what a frame drawn whole would.
TEST_F(ArchiveCardPictureTest, AChangeOfOnePictureRepaintsItsOwnPlaceAndTheScreenShowsEveryPicture)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<int> cards{longCard, bookmarkedCard, wideCard, missingCard};
    QRect pictures;
    for (const int card : cards) {
        QQuickItem *frame = frameOf(card);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(spinUntil([&] { return picturedAtRest(frame); }));
        constexpr int margin = ArchiveCell::margin;
        const QRectF rect = pictureOf(frame)->cardRect().adjusted(-margin, -margin, margin, margin);
        pictures |= frame->mapRectToScene(rect).toAlignedRect();
    }
    const QList<ArchivePictureLayer *> layers =
        frameOf(longCard)->parentItem()->findChildren<ArchivePictureLayer *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(layers.size(), 1);
    const ArchivePictureLayer *layer = layers.first();
    // What the window's screen holds, drawn frame by frame, and what one frame drawn whole shows.
    const auto onScreen = [&] {
        return window()->screen()->grabWindow(window()->winId()).toImage().copy(pictures).convertToFormat(
            QImage::Format_RGB32);
    };
    const auto drawnWhole = [&] { return window()->grabWindow().copy(pictures).convertToFormat(QImage::Format_RGB32); };
    // Once the page has come in: it fades in as it opens, drawn whole.
    ASSERT_TRUE(spinUntil([&] { return onScreen() == drawnWhole(); }));
    QSignalSpy swapped(window(), &QQuickWindow::frameSwapped);
    const auto settle = [&] {
        swapped.clear();
        window()->update();
        ASSERT_TRUE(spinUntil([&] { return !swapped.isEmpty(); }));
    };
    settle();

    QQuickItem *hovered = frameOf(wideCard);
    QTest::mouseMove(window(), hovered->mapToScene(pictureOf(hovered)->cardRect().center()).toPoint());
    ASSERT_TRUE(spinUntil([&] { return liveDrawn(hovered); }));
    settle();
    EXPECT_EQ(onScreen(), drawnWhole()) << "the live card over the page's background";
    QTest::mouseMove(window(), QPoint(window()->width() - 2, window()->height() - 2));
    ASSERT_TRUE(spinUntil([&] { return picturedAtRest(hovered); }));
    settle();
    EXPECT_EQ(onScreen(), drawnWhole()) << "its picture again";

    const QColor colours[] = {QColor(200, 20, 30), QColor(30, 200, 40), QColor(20, 40, 220)};
    const int covered[] = {longCard, bookmarkedCard, wideCard};
    for (std::size_t i = 0; i < std::size(covered); ++i) {
        SCOPED_TRACE(i);
        QQuickItem *frame = frameOf(covered[i]);
        ArchiveCell *picture = pictureOf(frame);
        QImage cover(100, 150, QImage::Format_RGB32);
        cover.fill(colours[i]);
        QSignalSpy shown(picture, &ArchiveCell::imageShown);
        const quint64 before = layer->picturesDrawn();
        lookOf(frame)->setProperty("cover", cover);
        ASSERT_TRUE(spinUntil([&] { return picture->ready() && !shown.isEmpty(); }));
        const quint64 drawn = layer->picturesDrawn() - before;
        EXPECT_GE(drawn, 1U);
        EXPECT_LT(drawn, cards.size()) << "the other pictures stay as they were on the screen";
        const QImage screen = onScreen();
        EXPECT_EQ(screen.pixelColor(bandCentre(frame) - pictures.topLeft()), colours[i]);
        EXPECT_EQ(screen, drawnWhole());
        settle();
    }
}

// The pointer onto a resting card makes its live items before the next frame, showing the card's own title,
// cover and badges at once (no fade, no load), and taking the pointer's events from then on; away, the card is
// its picture again and the items go.
TEST_F(ArchiveCardPictureTest, APointerOntoARestingCardShowsItsLiveItemsAtOnceWithItsTitleCoverAndBadges)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *bookmarkedLook = lookOf(frameOf(bookmarkedCard));
    ASSERT_NE(bookmarkedLook, nullptr);
    QMetaObject::invokeMethod(bookmarkedLook->property("viewModel").value<QObject *>(), "changeBookmarkCommand",
                              Q_ARG(bool, true));
    const QPoint away(window()->width() - 2, window()->height() - 2);
    struct Case
    {
        int card;
        const char *badge;
    };
    for (const Case c : {Case{longCard, "NewBadge"}, Case{bookmarkedCard, "BookmarkBadge"}}) {
        SCOPED_TRACE(c.badge);
        QQuickItem *frame = frameOf(c.card);
        ASSERT_NE(frame, nullptr);
        ArchiveCell *picture = pictureOf(frame);
        QQuickItem *look = lookOf(frame);
        ASSERT_TRUE(spinUntil([&] {
            return picture->pictureShown() && picture->ready() && !look->property("cover").value<QImage>().isNull()
                && (c.card != bookmarkedCard || !picture->look().bookmarkText.isEmpty());
        }));
        ASSERT_EQ(findItem(look, QStringLiteral("LiveCard")), nullptr);

        QTest::mouseMove(window(), frame->mapToScene(pictureOf(frame)->cardRect().center()).toPoint());
        // No turn of the event loop in between: the frame drawn next shows all of it, the card in the cell.
        EXPECT_FALSE(picture->pictureShown());
        EXPECT_EQ(look->parentItem(), frame);
        QQuickItem *title = findItem(look, QStringLiteral("Title"));
        QQuickItem *thumbnail = findItem(look, QStringLiteral("Thumbnail"));
        QQuickItem *root = findItem(look, QStringLiteral("Root"));
        ASSERT_TRUE(title && thumbnail && root);
        EXPECT_EQ(title->property("text").toString(), look->property("title").toString());
        EXPECT_EQ(title->property("text").toString(), picture->look().title);
        EXPECT_EQ(thumbnail->property("image").value<QImage>().cacheKey(),
                  look->property("cover").value<QImage>().cacheKey());
        EXPECT_EQ(root->opacity(), 1);
        QQuickItem *badge = findItem(look, QString::fromLatin1(c.badge));
        ASSERT_NE(badge, nullptr);
        EXPECT_TRUE(badge->isVisible());
        EXPECT_EQ(badge->property("text").toString(),
                  c.card == bookmarkedCard ? picture->look().bookmarkText : picture->look().newText);
        EXPECT_TRUE(findItem(look, QStringLiteral("FullArchiveBackground"))->isVisible());

        QTest::mouseMove(window(), away);
        EXPECT_TRUE(spinUntil([&] { return picturedAtRest(frame); }));
    }
}

// Only the card takes the pointer: the room around it in its cell neither hovers nor clicks. A click raises the
// grid's `invoked` with the cell's row, and with its new row once the grid binds the cell to another.
TEST_F(ArchiveCardPictureTest, AClickInvokesTheCellsRowAfterARebindAndTheRoomAroundTheCardTakesNoPointer)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *grid = item(QStringLiteral("ArchivesGrid"));
    ASSERT_NE(grid, nullptr);
    QSignalSpy invoked(grid, SIGNAL(invoked(int, bool)));
    QQuickItem *frame = frameOf(bookmarkedCard);
    ASSERT_NE(frame, nullptr);
    ArchiveCell *cell = pictureOf(frame);
    ASSERT_TRUE(spinUntil([&] { return picturedAtRest(frame); }));
    const QRectF card = cell->cardRect();
    const QPoint away(window()->width() - 2, window()->height() - 2);

    // Inside the cell's picture, in the half of the room between two cards that is its own.
    constexpr int margin = ArchiveCell::margin;
    for (const QPointF beside : {card.topLeft() - QPointF(2, 2), card.bottomRight() + QPointF(2, 2)}) {
        SCOPED_TRACE(beside.x());
        ASSERT_TRUE(card.adjusted(-margin, -margin, margin, margin).contains(beside));
        const QPoint at = frame->mapToScene(beside).toPoint();
        QTest::mouseMove(window(), at);
        QTest::mouseClick(window(), Qt::MiddleButton, Qt::NoModifier, at);
        EXPECT_FALSE(cell->isHovered());
        EXPECT_TRUE(picturedAtRest(frame));
    }
    EXPECT_EQ(invoked.count(), 0);

    struct Row
    {
        int index;
        int card;
    };
    for (const Row row : {Row{cell->index(), bookmarkedCard}, Row{pictureOf(frameOf(wideCard))->index(), wideCard}}) {
        SCOPED_TRACE(row.index);
        // Bound again as the grid does when rows come in before it.
        cell->setProperty("index", row.index);
        cell->setProperty("archive", frameOf(row.card)->property("archive"));
        invoked.clear();
        QTest::mouseMove(window(), away);
        const QPoint centre = frame->mapToScene(card.center()).toPoint();
        QTest::mouseMove(window(), centre);
        EXPECT_TRUE(cell->isHovered());
        QTest::mouseClick(window(), Qt::MiddleButton, Qt::NoModifier, centre);
        ASSERT_EQ(invoked.count(), 1);
        EXPECT_EQ(invoked.first().at(0).toInt(), row.index);
        EXPECT_FALSE(invoked.first().at(1).toBool());
    }
}

// Tab brings the focus onto the cards in turn; a focused card is live, with the focus ring round its frame, and
// rests as its picture again once the focus leaves.
TEST_F(ArchiveCardPictureTest, TabReachesTheCardsAndAFocusedCardShowsItsFocusRing)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    for (const int card : {longCard, bookmarkedCard, wideCard, missingCard})
        ASSERT_TRUE(spinUntil([&] { return picturedAtRest(frameOf(card)); }));
    QQuickItem *box = item(QStringLiteral("SearchBox"));
    ASSERT_NE(box, nullptr);
    box->forceActiveFocus();
    QList<ArchiveCell *> reached;
    for (int press = 0; press < 40 && reached.size() < 2; ++press) {
        QTest::keyClick(window(), Qt::Key_Tab);
        auto *cell = qobject_cast<ArchiveCell *>(window()->activeFocusItem());
        if (cell && !reached.contains(cell))
            reached << cell;
    }
    ASSERT_EQ(reached.size(), 2) << "Tab reaches the cards, one after the other";
    QQuickItem *frame = reached.last();
    EXPECT_TRUE(reached.last()->hasVisualFocus());
    EXPECT_TRUE(liveDrawn(frame));
    QQuickItem *fill = findItem(lookOf(frame), QStringLiteral("FullArchiveBackground"));
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(fill->isVisible());
    EXPECT_EQ(fill->property("border").value<QObject *>()->property("width").toInt(), 2);
    EXPECT_EQ(fill->property("border").value<QObject *>()->property("color").value<QColor>(),
              themeColor(m_harness->engine(), "focusStrokeColorOuter"));
    EXPECT_TRUE(spinUntil([&] { return picturedAtRest(reached.first()); })) << "the card the focus left";
    box->forceActiveFocus();
    EXPECT_TRUE(spinUntil([&] { return picturedAtRest(frame); }));
}

// A live card bound to another archive never shows the last one's title or cover, live or as a picture, and
// shows the new one's once loaded.
TEST_F(ArchiveCardPictureTest, ALiveCardReboundShowsNothingOfTheArchiveItWasBoundTo)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *frame = frameOf(longCard);
    ASSERT_NE(frame, nullptr);
    QQuickItem *look = lookOf(frame);
    ASSERT_TRUE(spinUntil([&] { return !look->property("cover").value<QImage>().isNull(); }));
    QQuickItem *title = liveItem(look, QStringLiteral("Title"));
    ASSERT_NE(title, nullptr);
    const QString oldTitle = title->property("text").toString();
    const qint64 oldCover = look->property("cover").value<QImage>().cacheKey();
    QQuickItem *root = findItem(look, QStringLiteral("Root"));
    QQuickItem *thumbnail = findItem(look, QStringLiteral("Thumbnail"));
    ArchiveCell *picture = pictureOf(frame);

    const QVariant other = frameOf(wideCard)->property("archive");
    const QString newTitle = other.value<Shared::Models::Main::Archive>().title;
    ASSERT_NE(newTitle, oldTitle);
    frame->setProperty("archive", other);
    const auto showsNothingOld = [&] {
        const bool hidden = root->opacity() == 0;
        return !picture->pictureShown() && (hidden || title->property("text").toString() != oldTitle)
            && (hidden || thumbnail->property("image").value<QImage>().cacheKey() != oldCover);
    };
    EXPECT_TRUE(showsNothingOld());
    EXPECT_TRUE(spinUntil([&] {
        EXPECT_TRUE(showsNothingOld());
        return root->opacity() == 1 && title->property("text").toString() == newTitle
            && !thumbnail->property("image").value<QImage>().isNull();
    }));
}

// Where no picture can show (here, a window whose cards fade in), every card is live from the start and stays so.
TEST_F(ArchiveCardPictureTest, OnAWindowWithoutPicturesEveryCardIsLiveAtOnceAndStaysLive)
{
    struct FadesInSoftware
    {
        FadesInSoftware() { Ui::Extensions::Animations::setListFadesInSoftware(true); }
        ~FadesInSoftware() { Ui::Extensions::Animations::setListFadesInSoftware(false); }
        FadesInSoftware(const FadesInSoftware &) = delete;
        FadesInSoftware &operator=(const FadesInSoftware &) = delete;
    } const fades;
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    for (const int card : {longCard, bookmarkedCard, wideCard, missingCard}) {
        SCOPED_TRACE(card);
        QQuickItem *frame = frameOf(card);
        ASSERT_NE(frame, nullptr);
        ArchiveCell *picture = pictureOf(frame);
        EXPECT_FALSE(picture->available());
        EXPECT_FALSE(picture->pictureShown());
        EXPECT_EQ(lookOf(frame)->parentItem(), frame);
        EXPECT_NE(findItem(frame, QStringLiteral("LiveCard")), nullptr);
        EXPECT_TRUE(spinUntil([&] { return liveDrawn(frame); }));
        EXPECT_TRUE(spinUntil([&] { return findItem(frame, QStringLiteral("Root"))->opacity() == 1; }));
    }
    // The pointer over a card and away again leaves it live.
    QQuickItem *frame = frameOf(longCard);
    QTest::mouseMove(window(), frame->mapToScene(pictureOf(frame)->cardRect().center()).toPoint());
    QTest::mouseMove(window(), QPoint(window()->width() - 2, window()->height() - 2));
    QTest::qWait(50);
    EXPECT_TRUE(liveDrawn(frame));
    EXPECT_EQ(pictureOf(frame)->paints(), 0);
}

} // namespace
} // namespace Tavrel::Testing
