#include "Shared/Models/Enums.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/Service.h"
#include "Shared/ViewModels/Items/ArchiveItemViewModel.h"
#include "Ui/Services/DesktopImageProcessingService.h"
#include "Ui/Extensions/Animations.h"
#include "Ui/Extensions/LocalizedString.h"
#include "Ui/Views/Items/GenericArchiveItem.h"
#include "tests/Ui/Controls/ArchiveListFixture.h"

#include <gtest/gtest.h>

#include <QPointingDevice>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::TagsPopupLocation;
using Ui::Views::Items::GenericArchiveItem;

TEST(GenericArchiveItemPlacement, TheFlyoutOpensWhereThePointerRestsPlacedAsTheSettingSays)
{
    // A tag line 200 wide and 22 high, the pointer 30 from its left, 10 down; a flyout 300 by 100.
    const QRectF line(0, 0, 200, 22);
    const QSizeF size(300, 100);
    const QPointF pointer(30, 10);
    struct Case
    {
        TagsPopupLocation location;
        QPointF expected;
    };
    // Beside the line (its right edge), then moved back by the line's width and down by the pointer's height:
    // the flyout's left edge at the pointer, its height placed around the line as the setting says.
    const std::vector<Case> cases{
        {TagsPopupLocation::Top, {30, 22 - 100 + 10}},
        {TagsPopupLocation::Middle, {30, 11 - 50 + 10}},
        {TagsPopupLocation::Bottom, {30, 0 + 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.location));
        EXPECT_EQ(GenericArchiveItem::tagsFlyoutPosition(c.location, line, size, pointer), c.expected);
    }
}

class GenericArchiveItemTest : public ArchiveListFixture
{
protected:
    void configure(Shared::Services::ServiceCollection &services) override
    {
        services.addSingleton<Shared::Services::ImageProcessingService, Ui::Services::DesktopImageProcessingService>();
    }

    void SetUp() override
    {
        ArchiveListFixture::SetUp();
        if (HasFatalFailure())
            return;
        run(Shared::Services::Service::resolve<Shared::Services::ImagesService>()->init());
        m_card = std::make_unique<GenericArchiveItem>();
    }

    void TearDown() override
    {
        m_card.reset();
        m_window.reset();
        ArchiveListFixture::TearDown();
    }

    // The card as QML makes it: its properties set, then completed.
    void complete()
    {
        begin();
        end();
    }
    void begin() { static_cast<QQmlParserStatus *>(m_card.get())->classBegin(); }
    void end() { static_cast<QQmlParserStatus *>(m_card.get())->componentComplete(); }

    void showInWindow()
    {
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(300, 400);
        m_card->setParentItem(m_window->contentItem());
    }

    [[nodiscard]] Shared::Models::Main::Archive archiveAt(int index) const
    {
        return *m_archives->getArchive(m_server->library().archives().at(index).id);
    }

    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<GenericArchiveItem> m_card;
};

TEST_F(GenericArchiveItemTest, OnlyAMouseRestingOnTheTagLineAsksForTheFlyout)
{
    const int mouse = static_cast<int>(QPointingDevice::PointerType::Generic);
    const int pen = static_cast<int>(QPointingDevice::PointerType::Pen);
    const int finger = static_cast<int>(QPointingDevice::PointerType::Finger);
    struct Case
    {
        const char *name;
        std::function<void(GenericArchiveItem &)> hover;
        bool requested;
    };
    const std::vector<Case> cases{
        {"a mouse that rests the delay", [&](GenericArchiveItem &card) { card.tagsPointerEntered(mouse, {5, 5}); },
         true},
        {"a mouse that leaves before the delay",
         [&](GenericArchiveItem &card) {
             card.tagsPointerEntered(mouse, {5, 5});
             card.tagsPointerExited();
         },
         false},
        {"a pen", [&](GenericArchiveItem &card) { card.tagsPointerEntered(pen, {5, 5}); }, false},
        {"a finger", [&](GenericArchiveItem &card) { card.tagsPointerEntered(finger, {5, 5}); }, false},
        {"a mouse while the flyout is already open",
         [&](GenericArchiveItem &card) {
             card.setTagsFlyoutOpen(true);
             card.tagsPointerEntered(mouse, {5, 5});
         },
         false},
        {"a mouse that leaves and comes back",
         [&](GenericArchiveItem &card) {
             card.tagsPointerEntered(mouse, {5, 5});
             card.tagsPointerExited();
             card.tagsPointerEntered(mouse, {8, 5});
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GenericArchiveItem card;
        QSignalSpy requests(&card, &GenericArchiveItem::tagsFlyoutRequested);
        c.hover(card);
        // The delay's end, as its timer would bring it.
        card.tagsDelayElapsed();
        EXPECT_EQ(!requests.isEmpty(), c.requested);
        // One rest shows it at most once.
        card.tagsDelayElapsed();
        EXPECT_LE(requests.size(), 1);
    }
}

TEST_F(GenericArchiveItemTest, TheFlyoutFollowsThePointerAndTheDelayIsTheOneOfThePlatform)
{
    // The container's platform is not the desktop one: the shorter delay.
    EXPECT_EQ(m_card->tagsDelay(), GenericArchiveItem::otherTagsDelay);
    m_settings->setTagsPopup(TagsPopupLocation::Bottom);
    m_card->tagsPointerEntered(static_cast<int>(QPointingDevice::PointerType::Generic), {5, 5});
    EXPECT_TRUE(m_card->tagsDelayRunning());
    m_card->tagsPointerMoved({40, 12});
    EXPECT_EQ(m_card->tagsFlyoutPosition(QRectF(0, 0, 200, 22), QSizeF(300, 80)), QPointF(40, 12));
    m_card->tagsPointerExited();
    EXPECT_FALSE(m_card->tagsDelayRunning());
}

// The tests draw in software, where list items do not fade unless asked to.
struct FadesInSoftware
{
    FadesInSoftware() { Tavrel::Ui::Extensions::Animations::setListFadesInSoftware(true); }
    ~FadesInSoftware() { Tavrel::Ui::Extensions::Animations::setListFadesInSoftware(false); }
    FadesInSoftware(const FadesInSoftware &) = delete;
    FadesInSoftware &operator=(const FadesInSoftware &) = delete;
};

TEST_F(GenericArchiveItemTest, AHideWinsOverAFadeInStillRunning)
{
    const FadesInSoftware fades;
    showInWindow();
    QQuickItem *target = m_card->fadeTarget();
    struct Case
    {
        const char *name;
        bool animations;
        std::function<void()> act;
        // Below 1 for a fade that has only begun.
        std::optional<qreal> opacity;
        bool fadeEndPending;
    };
    const std::vector<Case> cases{
        {"a show without animation", true, [&] { run(m_card->showCard(false)); }, 1, false},
        {"a hide", true, [&] { run(m_card->hideCard(true)); }, 0, false},
        {"a fade-in under way", true, [&] { run(m_card->showCard(true)); }, std::nullopt, true},
        {"a hide during the fade-in", true,
         [&] {
             run(m_card->showCard(true));
             run(m_card->hideCard(false));
         },
         0, false},
        {"the fade-in's end", true,
         [&] {
             run(m_card->showCard(true));
             m_card->finishFade();
         },
         1, false},
        // The reader's animations are the reader's: a card fades in whenever its view model asks for it.
        {"a fade-in with the reader's animations off", false, [&] { run(m_card->showCard(true)); }, std::nullopt,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_settings->setReaderAnimations(c.animations);
        target->setOpacity(0);
        c.act();
        if (c.opacity) {
            EXPECT_EQ(target->opacity(), *c.opacity);
        } else {
            EXPECT_LT(target->opacity(), 1);
        }
        EXPECT_EQ(m_card->fadeEndPending(), c.fadeEndPending);
    }
}

// A look whose faded part is made and let go while the card lives (a card's live items): the part made later
// shows as the card is, shown or hidden, a fade under way ends there, and the card itself is not left faded out
// behind it, nor left shown once the part is gone.
TEST_F(GenericArchiveItemTest, AFadedPartMadeLaterShowsAsTheCardIsAndTheCardTakesTheFadeBackWhenItGoes)
{
    const FadesInSoftware fades;
    showInWindow();
    QQuickItem part(m_card.get());
    part.setOpacity(0.5);
    run(m_card->hideCard(false));
    EXPECT_EQ(m_card->opacity(), 0) << "no part yet: the card fades itself";
    m_card->setFadeTarget(&part);
    EXPECT_EQ(part.opacity(), 0) << "made while hidden";
    EXPECT_EQ(m_card->opacity(), 1);

    run(m_card->showCard(true));
    EXPECT_TRUE(m_card->fadeEndPending());
    m_card->setFadeTarget(nullptr);
    EXPECT_FALSE(m_card->fadeEndPending()) << "the fade of a part let go ends";
    EXPECT_EQ(m_card->opacity(), 1) << "shown";
    EXPECT_EQ(part.opacity(), 1);

    m_card->setFadeTarget(&part);
    EXPECT_EQ(part.opacity(), 1) << "made while shown";
    run(m_card->hideCard(false));
    EXPECT_EQ(part.opacity(), 0);
    EXPECT_EQ(m_card->opacity(), 1);
    m_card->setFadeTarget(nullptr);
    EXPECT_EQ(m_card->opacity(), 0) << "hidden once the part is gone";
}

TEST_F(GenericArchiveItemTest, TheLookIsToldWhetherTheCardIsShown)
{
    showInWindow();
    QSignalSpy changes(m_card.get(), &GenericArchiveItem::shownChanged);
    EXPECT_FALSE(m_card->isShown());
    run(m_card->showCard(false));
    EXPECT_TRUE(m_card->isShown());
    run(m_card->showCard(true));
    EXPECT_EQ(changes.count(), 1);
    run(m_card->hideCard(false));
    EXPECT_FALSE(m_card->isShown());
    EXPECT_EQ(changes.count(), 2);
}

// What the look shows of the view model comes from the card: the title, the tag line only while the card is
// shown and no longer than a line shows, the badges' texts as the bookmark and the "new" flag change, and the
// missing-image mark.
// The state a grid's cell sets on its card, as the look reads it by name: each starts as a card made outside a
// grid wants it, and tells of a change once, and of a write of the value it has not at all.
TEST_F(GenericArchiveItemTest, EachPartOfACellsStateStartsAsACardOutsideAGridWantsAndNotifiesOncePerChange)
{
    struct Case
    {
        const char *name;
        bool initially;
        void (GenericArchiveItem::*set)(bool);
        void (GenericArchiveItem::*changed)();
    };
    const std::vector<Case> cases{
        {"live", true, &GenericArchiveItem::setLive, &GenericArchiveItem::liveChanged},
        {"pictureShown", false, &GenericArchiveItem::setPictureShown, &GenericArchiveItem::pictureShownChanged},
        {"hovered", false, &GenericArchiveItem::setHovered, &GenericArchiveItem::hoveredChanged},
        {"pressed", false, &GenericArchiveItem::setPressed, &GenericArchiveItem::pressedChanged},
        {"focused", false, &GenericArchiveItem::setFocused, &GenericArchiveItem::focusedChanged},
        {"popupOpen", false, &GenericArchiveItem::setPopupOpen, &GenericArchiveItem::popupOpenChanged},
        {"hasLiveItems", false, &GenericArchiveItem::setHasLiveItems, &GenericArchiveItem::hasLiveItemsChanged},
    };
    GenericArchiveItem &card = *m_card;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy changes(&card, c.changed);
        EXPECT_EQ(card.property(c.name).toBool(), c.initially);
        (card.*c.set)(c.initially);
        EXPECT_EQ(changes.count(), 0);
        (card.*c.set)(!c.initially);
        EXPECT_EQ(card.property(c.name).toBool(), !c.initially);
        (card.*c.set)(!c.initially);
        EXPECT_EQ(changes.count(), 1);
        // Written by name, as the look's bindings write popupOpen and hasLiveItems.
        EXPECT_TRUE(card.setProperty(c.name, c.initially));
        EXPECT_EQ(changes.count(), 2);
        EXPECT_EQ(card.property(c.name).toBool(), c.initially);
    }
}

TEST_F(GenericArchiveItemTest, TheLooksTextsFollowTheViewModelAndTheTagLineOnlyWhileShown)
{
    showInWindow();
    auto *viewModel = m_card->viewModel();
    Shared::Models::Main::Archive archive = archiveAt(1);
    archive.tags = QStringLiteral("artist:someone, misc:") + QString(300, QLatin1Char('x'));
    archive.updateTags();
    archive.isnew = true;
    viewModel->setArchive(archive);
    EXPECT_EQ(m_card->title(), archive.title);
    EXPECT_TRUE(m_card->tagLine().isEmpty()) << "not laid out while hidden";
    EXPECT_TRUE(m_card->isNew());
    EXPECT_FALSE(m_card->newText().isEmpty());
    EXPECT_EQ(m_card->newText(), Ui::Extensions::LocalizedString::get(QStringLiteral("/Items/Archive/New/Text")));
    EXPECT_FALSE(m_card->bookmarked());
    EXPECT_TRUE(m_card->bookmarkText().isEmpty());

    QSignalSpy lines(m_card.get(), &GenericArchiveItem::tagLineChanged);
    run(m_card->showCard(false));
    EXPECT_EQ(m_card->tagLine(), archive.tagsClean().left(GenericArchiveItem::tagLineLength));
    EXPECT_EQ(m_card->tagLine().size(), GenericArchiveItem::tagLineLength);
    EXPECT_TRUE(m_card->tagLine().startsWith(QStringLiteral("someone, xxx")));
    EXPECT_EQ(lines.count(), 1);

    QSignalSpy badges(m_card.get(), &GenericArchiveItem::badgesChanged);
    viewModel->setBookmarkedArchiveValue(Shared::Models::BookmarkedArchive(archive.arcid, 2, 9));
    EXPECT_TRUE(m_card->bookmarked());
    EXPECT_EQ(m_card->bookmarkText(), QStringLiteral("3/") + QString::number(viewModel->pages()));
    EXPECT_GE(badges.count(), 1);
    viewModel->setBookmarkedArchiveValue(Shared::Models::BookmarkedArchive::notBookmarked());
    EXPECT_FALSE(m_card->bookmarked());
    EXPECT_TRUE(m_card->bookmarkText().isEmpty());

    EXPECT_FALSE(m_card->missingImage());
    viewModel->setMissingImage(true);
    EXPECT_TRUE(m_card->missingImage());

    run(m_card->hideCard(false));
    EXPECT_TRUE(m_card->tagLine().isEmpty());
    EXPECT_EQ(lines.count(), 2);
}

TEST_F(GenericArchiveItemTest, AWindowDrawnInSoftwareShowsTheCardWithoutItsFade)
{
    showInWindow();
    m_window->show();
    ASSERT_TRUE(spinUntil([&] {
        const QSGRendererInterface *renderer = m_window->rendererInterface();
        return renderer && renderer->graphicsApi() == QSGRendererInterface::Software;
    })) << "the tests draw in software";
    QQuickItem *target = m_card->fadeTarget();

    target->setOpacity(0);
    run(m_card->showCard(true));
    EXPECT_EQ(target->opacity(), 1);
    EXPECT_FALSE(m_card->fadeEndPending());

    const FadesInSoftware fades;
    target->setOpacity(0);
    run(m_card->showCard(true));
    EXPECT_LT(target->opacity(), 1);
    EXPECT_TRUE(m_card->fadeEndPending());
}

TEST_F(GenericArchiveItemTest, TheArchiveLoadsOnceTheDecodeSizeIsKnownAndTheImageItemGetsItsThumbnail)
{
    Ui::Views::Controls::VirtualImage view;
    m_card->setThumbnailView(&view);
    begin();
    // Before the card is complete the archive waits for the decode size the look sets.
    m_card->setArchive(QVariant::fromValue(archiveAt(2)));
    m_card->setDecodePixelHeight(GenericArchiveItem::ThumbnailHeight);
    EXPECT_TRUE(m_card->viewModel()->archiveId().isEmpty());
    end();
    ASSERT_TRUE(spinUntil([&] { return !m_card->viewModel()->thumbnail().isNull(); }));
    EXPECT_EQ(m_card->viewModel()->archiveId(), archiveAt(2).arcid);
    EXPECT_EQ(m_card->viewModel()->thumbnail().height(), GenericArchiveItem::ThumbnailHeight);
    EXPECT_EQ(view.image().cacheKey(), m_card->viewModel()->thumbnail().cacheKey());
    // Shown as soon as it is there.
    EXPECT_TRUE(spinUntil([&] { return m_card->fadeTarget()->opacity() == 1; }));

    // Something that is no archive (a recycled delegate's empty data) leaves the card as it is.
    m_card->setArchive(QVariant());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_card->viewModel()->archiveId(), archiveAt(2).arcid);
}

TEST_F(GenericArchiveItemTest, OpenInANewTabLeavesTheCurrentTabSelected)
{
    complete();
    m_tabs->openTab(Shared::Models::Tab::Archive, true,
                    {QVariant::fromValue(archiveAt(0)), QVariant::fromValue(QList<Shared::Models::Main::Archive>{})});
    ASSERT_TRUE(spinUntil([&] { return m_tabs->currentTab() != nullptr; }));
    const auto current = m_tabs->currentTab();

    m_card->setArchive(QVariant::fromValue(archiveAt(1)));
    ASSERT_TRUE(spinUntil([&] { return m_card->viewModel()->archiveId() == archiveAt(1).arcid; }));
    run(m_card->openTabAsync());
    ASSERT_TRUE(spinUntil([&] { return tabIds().contains(QStringLiteral("Archive_") + archiveAt(1).arcid); }));
    EXPECT_EQ(m_tabs->currentTab(), current);
}

} // namespace
} // namespace Tavrel::Testing
