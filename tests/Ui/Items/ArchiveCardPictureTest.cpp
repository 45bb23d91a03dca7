#include "Shared/Models/Enums.h"
#include "Shared/Models/Main/Archive.h"
#include "Ui/Views/Controls/ArchiveList.h"
#include "Ui/Views/Items/ArchiveCardPicture.h"
#include "Ui/Views/Items/GenericArchiveItem.h"
#include "Ui/Views/Tabs/ArchivesTab.h"
#include "Ui/Views/Tabs/Content/ArchivesTabContent.h"
#include "tests/Ui/Pages/HostTabPageFixture.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::AppTheme;
using Ui::Views::Items::ArchiveCardPicture;

// Four archives whose cards show what a picture must hold: a long title and a tag line of stars, both cut
// short, with the "New!" badge; a bookmarked one; a wide cover; no cover at all.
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
        library.updateArchive(m_ids.at(wideCard), [](auto &archive) {
            archive.isNew = false;
            archive.pageCount = std::max(archive.pageCount, 2);
        });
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

    [[nodiscard]] static ArchiveCardPicture *pictureOf(QQuickItem *frame)
    {
        return qobject_cast<ArchiveCardPicture *>(findItem(frame, QStringLiteral("CardPicture")));
    }

    [[nodiscard]] static bool liveDrawn(QQuickItem *frame)
    {
        QQuickItem *title = findItem(frame, QStringLiteral("Title"));
        QQuickItem *look = findItem(frame, QStringLiteral("ArchiveCard"));
        return title && look && look->opacity() == 1 && !title->property("text").toString().isEmpty()
            && !pictureOf(frame)->isVisible();
    }

    // What the window shows of the card with its shadow.
    [[nodiscard]] QImage grabCard(QQuickItem *frame) const
    {
        const QPoint at = frame->mapToScene(QPointF(-ArchiveCardPicture::shadowLeft, -ArchiveCardPicture::shadowTop))
                              .toPoint();
        const QSize size(int(frame->width()) + ArchiveCardPicture::shadowLeft + ArchiveCardPicture::shadowRight,
                         int(frame->height()) + ArchiveCardPicture::shadowTop + ArchiveCardPicture::shadowBottom);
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

// Pixels of `a` and `b` whose channels differ by more than `tolerance` (`lenient` inside `loose`, none
// elsewhere); the two are saved with the pixels off marked when any is.
int differing(const QImage &a, const QImage &b, const QRect &loose, int lenient, const QString &name)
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
            if (most > (loose.contains(x, y) ? lenient : 0)) {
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
        QQuickItem *look = frame ? findItem(frame, QStringLiteral("ArchiveCard")) : nullptr;
        bookmarking = look ? look->property("viewModel").value<QObject *>() : nullptr;
        return bookmarking != nullptr;
    }));
    QMetaObject::invokeMethod(bookmarking, "changeBookmarkCommand", Q_ARG(bool, true));

    for (const AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
        const QString themeName = theme == AppTheme::Light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(themeName.toStdString());
        switchTo(theme);
        ASSERT_FALSE(HasFatalFailure());
        for (const int card : {longCard, bookmarkedCard, wideCard, missingCard}) {
            SCOPED_TRACE(card);
            QQuickItem *frame = frameOf(card);
            ASSERT_NE(frame, nullptr);
            ArchiveCardPicture *picture = pictureOf(frame);
            ASSERT_NE(picture, nullptr);
            QQuickItem *look = findItem(frame, QStringLiteral("ArchiveCard"));
            ASSERT_TRUE(spinUntil([&] {
                return picture->isVisible() && picture->ready()
                    && (card != bookmarkedCard || !picture->bookmarkText().isEmpty())
                    && (card != missingCard || picture->missingImage())
                    && (card == missingCard || !picture->cover().isNull());
            }));
            EXPECT_EQ(findItem(look, QStringLiteral("Title"))->property("text").toString(), QString())
                << "the live card lays out no text behind its picture";
            const QImage pictured = grabCard(frame);

            frame->setProperty("pictures", false);
            ASSERT_TRUE(spinUntil([&] { return liveDrawn(frame); }));
            const QImage live = grabCard(frame);
            frame->setProperty("pictures", true);

            // Every pixel the same but in the badges along the band's foot: the software renderer fills a
            // rounded rectangle through a picture of it drawn at a whole-pixel size, and its fills come out up to
            // 14 levels off the colour painted here.
            const int bandBottom = ArchiveCardPicture::shadowTop + picture->titleHeight()
                                   + int(Ui::Views::Items::GenericArchiveItem::ThumbnailHeight);
            const QRect badges(0, bandBottom - 32, pictured.width(), 32);
            EXPECT_EQ(differing(pictured, live, badges, 16, QStringLiteral("CardPicture-%1-%2").arg(card).arg(themeName)),
                      0);
        }
    }
}

} // namespace
} // namespace Tavrel::Testing
