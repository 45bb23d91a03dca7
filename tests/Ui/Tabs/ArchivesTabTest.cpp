#include "Shared/Models/Enums.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/ViewModels/Items/ArchiveListModel.h"
#include "Shared/ViewModels/SearchResultsViewModel.h"
#include "Ui/Views/Controls/ArchiveList.h"
#include "Ui/Views/Items/ArchiveCell.h"
#include "Ui/Views/Items/GenericArchiveItem.h"
#include "Ui/Views/Tabs/ArchivesTab.h"
#include "tests/Support/HeldPool.h"
#include "tests/Ui/Pages/HostTabPageFixture.h"
#include "tests/Ui/Support/ServerRequests.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QSet>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Tab;

// The program's window with the library tab against the fake server's library of three archives.
class ArchivesTabTest : public HostTabPageFixture
{
protected:
    void openLibrary(const std::function<void()> &beforeConnect = {})
    {
        openHostPage(beforeConnect);
        if (HasFatalFailure())
            return;
        m_library = dynamic_cast<Ui::Views::Tabs::ArchivesTab *>(m_tabs->currentTab().get());
        ASSERT_NE(m_library, nullptr);
        ASSERT_TRUE(spinUntil([this] { return list()->firstLoadDone(); }));
    }

    [[nodiscard]] Ui::Views::Controls::ArchiveList *list() const { return m_library->tabContent()->list(); }
    [[nodiscard]] QList<QQuickItem *> all(const QString &name) const { return findItems(pageView(), name); }

    // Every card of the grid shows its thumbnail and its title: at rest as its painted picture of them (the
    // card then has no live items), or live, drawn and fully faded in.
    [[nodiscard]] bool cardsDrawn(qsizetype count) const
    {
        return spinUntil([this, count] {
            const QList<QQuickItem *> cards = all(QStringLiteral("ArchiveCard"));
            if (cards.size() != count)
                return false;
            for (QQuickItem *card : cards) {
                Ui::Views::Items::ArchiveCell *cell = cellOf(card);
                const bool pictured = cell && cell->pictureShown() && cell->ready() && !cell->look().title.isEmpty()
                                      && !cell->look().cover.isNull();
                if (pictured)
                    continue;
                QQuickItem *thumbnail = findItem(card, QStringLiteral("Thumbnail"));
                QQuickItem *root = findItem(card, QStringLiteral("Root"));
                QQuickItem *title = findItem(card, QStringLiteral("Title"));
                if (!thumbnail || !root || !title || thumbnail->property("decodedHeight").toInt() <= 0
                    || root->opacity() < 1 || title->property("text").toString().isEmpty())
                    return false;
            }
            return true;
        });
    }

    // The card in the grid's cell of `index`, when the grid has that cell.
    [[nodiscard]] static QQuickItem *cardOfCell(QQuickItem *grid, int index)
    {
        QQuickItem *cell = nullptr;
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, index));
        return cell ? findItem(cell, QStringLiteral("FullArchive")) : nullptr;
    }

    // A click in the middle of an item, or of the card a grid's cell shows.
    void clickItem(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_NE(target, nullptr);
        const bool card = qobject_cast<Ui::Views::Items::ArchiveCell *>(target)
                          || qobject_cast<Ui::Views::Items::GenericArchiveItem *>(target);
        const QPointF centre = card ? QPointF(cardCentre(target))
                                    : target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), button, Qt::NoModifier, centre.toPoint());
    }

    // The library open and its search box clicked into, enabled and focused; null on a failure.
    QQuickItem *focusSearchBox()
    {
        openLibrary();
        if (HasFatalFailure())
            return nullptr;
        QQuickItem *box = item(QStringLiteral("SearchBox"));
        if (!box || !spinUntil([box] { return box->isEnabled(); }))
            return nullptr;
        clickItem(box);
        return spinUntil([box] { return box->hasActiveFocus(); }) ? box : nullptr;
    }

    Ui::Views::Tabs::ArchivesTab *m_library = nullptr;
};

TEST_F(ArchivesTabTest, TheLibraryShowsDrawnCardsFindsWhatIsTypedAndOpensAClickedArchiveBehind)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(m_library->customTabId(), QStringLiteral("Archives"));
    EXPECT_FALSE(m_library->closable());
    EXPECT_EQ(m_library->getTabState()->tab, Tab::Archives);
    // The whole library, every cover drawn.
    ASSERT_TRUE(cardsDrawn(3)) << all(QStringLiteral("ArchiveCard")).size();

    const QString screenshots = QStringLiteral(QT_TESTCASE_BUILDDIR "/../screenshots");
    QDir().mkpath(screenshots);
    const QString path = QDir(screenshots).absoluteFilePath(QStringLiteral("Library.png"));
    ASSERT_TRUE(saveScreenshot(window(), path));
    EXPECT_TRUE(looksDrawn(path));

    // A word of one title, typed into the box and searched with Enter.
    const Tools::FakeArchive wanted = m_server->library().archives().at(1);
    const QString word = wanted.title.section(QLatin1Char(' '), 0, 0);
    QQuickItem *box = item(QStringLiteral("SearchBox"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(spinUntil([box] { return box->isEnabled(); }));
    clickItem(box);
    ASSERT_TRUE(spinUntil([box] { return box->hasActiveFocus(); }));
    for (const QChar c : word)
        QTest::keyClick(window(), c.toLatin1());
    EXPECT_EQ(list()->searchText(), word);
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([this, &word] {
        return list()->data()->query() == word && !list()->data()->loadingArchives();
    }));
    const QList<Shared::Models::Main::Archive> shown = list()->data()->archiveList()->archives();
    ASSERT_FALSE(shown.isEmpty());
    bool found = false;
    for (const Shared::Models::Main::Archive &archive : shown)
        found = found || archive.arcid == wanted.id;
    EXPECT_TRUE(found);
    ASSERT_TRUE(cardsDrawn(shown.size()));

    // A middle click opens the archive behind the library.
    const QList<QQuickItem *> cards = all(QStringLiteral("FullArchive"));
    ASSERT_FALSE(cards.isEmpty());
    const QString clickedId = shown.first().arcid;
    QQuickItem *first = nullptr;
    for (QQuickItem *card : cards) {
        const auto archive = card->property("archive").value<Shared::Models::Main::Archive>();
        if (archive.arcid == clickedId)
            first = card;
    }
    clickItem(first, Qt::MiddleButton);
    ASSERT_TRUE(spinUntil([this, &clickedId] { return tabIds().contains(QStringLiteral("Archive_") + clickedId); }))
        << tabIds().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(m_tabs->currentTab().get(), m_library);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ArchivesTabTest, TheStripsRefreshButtonReloadsTheIndexAndReturnsToTheFirstPage)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *refresh = item(QStringLiteral("ArchivesRefreshButton"));
    ASSERT_NE(refresh, nullptr);
    ASSERT_TRUE(spinUntil([refresh] { return refresh->isVisible() && refresh->isEnabled(); }));
    const qsizetype indexLoads = requestsTo(*m_server, QStringLiteral("/api/archives")).size();
    const qsizetype searches = requestsTo(*m_server, QStringLiteral("/api/search")).size();
    clickItem(refresh);
    ASSERT_TRUE(spinUntil([&] { return requestsTo(*m_server, QStringLiteral("/api/search")).size() > searches; }));
    ASSERT_TRUE(spinUntil([this] { return !list()->data()->loadingArchives(); }));
    // The index again from the server, although its cache files are fresh, and then the search.
    EXPECT_GT(requestsTo(*m_server, QStringLiteral("/api/archives")).size(), indexLoads);
    EXPECT_EQ(list()->data()->page(), 0);
    EXPECT_TRUE(cardsDrawn(3));

    // F5 in the list does the same.
    QQuickItem *view = item(QStringLiteral("ArchiveListView"));
    ASSERT_NE(view, nullptr);
    view->forceActiveFocus();
    const qsizetype indexLoadsBefore = requestsTo(*m_server, QStringLiteral("/api/archives")).size();
    QTest::keyClick(window(), Qt::Key_F5);
    ASSERT_TRUE(spinUntil([&] { return requestsTo(*m_server, QStringLiteral("/api/archives")).size() > indexLoadsBefore; }));
    ASSERT_TRUE(spinUntil([this] { return !list()->data()->loadingArchives(); }));
    EXPECT_TRUE(cardsDrawn(3));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ArchivesTabTest, BookmarksOpenBehindTheLibraryBeforeItsFirstPageIsAsked)
{
    const QString bookmarked = m_server->library().archives().at(2).id;
    std::optional<qsizetype> searchesWhenOpened;
    openLibrary([this, &bookmarked, &searchesWhenOpened] {
        m_settings->setOpenBookmarksStart(true);
        m_settings->setSessionMode(Shared::Models::SessionMode::Never);
        m_settings->profile()->setBookmarks({std::make_shared<Shared::Models::BookmarkedArchive>(bookmarked, 0, 3)});
        QObject::connect(m_tabs.get(), &Shared::Services::TabsService::tabOpened, m_tabs.get(),
                         [this, &bookmarked, &searchesWhenOpened](const QString &id) {
                             if (id == QStringLiteral("Archive_") + bookmarked && !searchesWhenOpened)
                                 searchesWhenOpened = requestsTo(*m_server, QStringLiteral("/api/search")).size();
                         });
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(spinUntil([&] { return tabIds().contains(QStringLiteral("Archive_") + bookmarked); }));
    ASSERT_TRUE(searchesWhenOpened.has_value());
    EXPECT_EQ(*searchesWhenOpened, 0);
    EXPECT_EQ(m_tabs->currentTab().get(), m_library);
    // The library drawn in full, although a tab was added before it was first laid out.
    EXPECT_TRUE(cardsDrawn(3));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ArchivesTabTest, AFailedSearchOffersRetryOverTheGrid)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(cardsDrawn(3));
    Tools::Fault fault;
    fault.status = 500;
    fault.times = 1;
    m_server->http().addFault("GET", QStringLiteral("/api/search"), fault);
    QQuickItem *retry = item(QStringLiteral("RetryButton"));
    ASSERT_NE(retry, nullptr);
    EXPECT_FALSE(retry->isVisible());

    list()->submitSearch(QStringLiteral("anything"));
    ASSERT_TRUE(spinUntil([retry] { return retry->isVisible(); }));
    EXPECT_FALSE(item(QStringLiteral("SearchBox"))->isEnabled());
    EXPECT_TRUE(all(QStringLiteral("ArchiveCard")).isEmpty());

    // The retry searches the same again, now answered.
    list()->submitSearch(QString());
    clickItem(retry);
    ASSERT_TRUE(spinUntil([retry] { return !retry->isVisible(); }));
    ASSERT_TRUE(spinUntil([this] { return !list()->data()->loadingArchives(); }));
    EXPECT_TRUE(item(QStringLiteral("SearchBox"))->isEnabled());
    // The API layer told the user of the failure; nothing else went wrong.
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ArchivesTabTest, TypingOffersTagsAndTheChosenOneIsSearched)
{
    QQuickItem *box = focusSearchBox();
    ASSERT_NE(box, nullptr);
    const qsizetype searches = requestsTo(*m_server, QStringLiteral("/api/search")).size();
    for (const char c : QByteArrayLiteral("artist:"))
        QTest::keyClick(window(), c);
    QObject *popup = findObject(box, QStringLiteral("SuggestionsPopup"));
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(spinUntil([popup] { return popup->property("opened").toBool(); }));
    const QStringList offered = list()->data()->suggestions()->stringList();
    ASSERT_FALSE(offered.isEmpty());
    for (const QString &suggestion : offered)
        EXPECT_TRUE(suggestion.startsWith(QStringLiteral("artist:"))) << suggestion.toStdString();
    // Typing searched nothing; Down and Enter search the first suggestion.
    EXPECT_EQ(requestsTo(*m_server, QStringLiteral("/api/search")).size(), searches);
    QTest::keyClick(window(), Qt::Key_Down);
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return list()->data()->query() == offered.first(); }));
    EXPECT_FALSE(popup->property("opened").toBool());
    EXPECT_EQ(box->property("text").toString(), offered.first());
    ASSERT_TRUE(spinUntil([this] { return !list()->data()->loadingArchives(); }));
    EXPECT_FALSE(list()->data()->archiveList()->archives().isEmpty());

    // The clear button empties the box and searches everything again.
    clickItem(findItem(box, QStringLiteral("ClearSearchButton")));
    ASSERT_TRUE(spinUntil([this] { return list()->data()->query().isEmpty() && !list()->data()->loadingArchives(); }));
    EXPECT_EQ(box->property("text").toString(), QString());
    EXPECT_TRUE(cardsDrawn(3));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// The suggestions' index is made on a worker: typed faster than it is made, the box still drops its suggestions
// down once they are there, and Escape keeps them closed.
TEST_F(ArchivesTabTest, SuggestionsMadeAfterTheLastKeystrokeStillDropDown)
{
    QQuickItem *box = focusSearchBox();
    ASSERT_NE(box, nullptr);
    QObject *popup = findObject(box, QStringLiteral("SuggestionsPopup"));
    ASSERT_NE(popup, nullptr);
    {
        // Typed straight into the window: no event loop runs while the pool is held, since the software renderer
        // may draw large pictures on the same pool.
        const HeldPool held;
        for (const char c : QByteArrayLiteral("artist:")) {
            const QString text(QLatin1Char{c});
            const int key = text.toUpper().at(0).unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(window(), &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(window(), &release);
        }
        EXPECT_EQ(box->property("text").toString(), QStringLiteral("artist:"));
        EXPECT_FALSE(popup->property("opened").toBool());
        EXPECT_TRUE(list()->data()->suggestions()->stringList().isEmpty());
    }
    ASSERT_TRUE(spinUntil([popup] { return popup->property("opened").toBool(); }));
    const QStringList offered = list()->data()->suggestions()->stringList();
    ASSERT_FALSE(offered.isEmpty());
    for (const QString &suggestion : offered)
        EXPECT_TRUE(suggestion.startsWith(QStringLiteral("artist:"))) << suggestion.toStdString();

    // Closed by Escape, they stay closed when the same suggestions are made again.
    QTest::keyClick(window(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([popup] { return !popup->property("opened").toBool(); }));
    list()->fillSuggestions(box->property("text").toString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup->property("opened").toBool());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ArchivesTabTest, ACardsMenuOpensItsArchiveBehindAndItsTagLineShowsTheTags)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(cardsDrawn(3));
    QQuickItem *card = all(QStringLiteral("ArchiveCard")).first();
    const auto archive = card->property("archive").value<Shared::Models::Main::Archive>();

    // The pointer comes onto the card before its button goes down, as a user's does.
    ASSERT_NE(liveItem(card, QStringLiteral("Root")), nullptr);
    clickItem(card, Qt::RightButton);
    QObject *menu = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        menu = findObject(card, QStringLiteral("ArchiveMenu"));
        return menu && menu->property("opened").toBool();
    }));
    // The profile has the server's key: every entry but the bookmark one not wanted is there.
    struct Entry
    {
        const char *name;
        bool visible;
    };
    const std::vector<Entry> entries{{"OpenTabMenuItem", true},  {"Add", true},           {"Remove", false},
                                     {"RatingMenuItem", true},   {"EditMenuItem", true},  {"CategoriesMenuItem", true},
                                     {"DownloadMenuItem", true}, {"DeleteMenuItem", true}};
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.name);
        auto *menuItem = qobject_cast<QQuickItem *>(findObject(menu, QString::fromLatin1(entry.name)));
        ASSERT_NE(menuItem, nullptr);
        EXPECT_EQ(menuItem->isVisible(), entry.visible);
    }
    QMetaObject::invokeMethod(findObject(menu, QStringLiteral("OpenTabMenuItem")), "triggered");
    ASSERT_TRUE(spinUntil([&] { return tabIds().contains(QStringLiteral("Archive_") + archive.arcid); }));
    EXPECT_EQ(m_tabs->currentTab().get(), m_library);

    // The mouse resting on the tag line of a card with tags brings up all its tags.
    QQuickItem *tagged = nullptr;
    for (QQuickItem *candidate : all(QStringLiteral("ArchiveCard"))) {
        if (!candidate->property("archive").value<Shared::Models::Main::Archive>().tags.isEmpty())
            tagged = candidate;
    }
    ASSERT_NE(tagged, nullptr);
    QQuickItem *tagLine = liveItem(tagged, QStringLiteral("TagsGrid"));
    ASSERT_NE(tagLine, nullptr);
    const QPoint over = tagLine->mapToScene(QPointF(20, tagLine->height() / 2)).toPoint();
    QTest::mouseMove(window(), over);
    QObject *flyout = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        flyout = findObject(tagged, QStringLiteral("TagsFlyout"));
        return flyout && flyout->property("opened").toBool();
    }));
    // The tags are 300 wide inside the presenter's 4 and its border of 1.
    EXPECT_EQ(flyout->property("width").toReal(), 310);
    EXPECT_EQ(flyout->property("padding").toReal(), 5);
    auto *tags = qobject_cast<QQuickItem *>(findObject(flyout, QStringLiteral("FlyoutTags")));
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->width(), 300);
    EXPECT_EQ(flyout->property("background").value<QQuickItem *>()->property("radius").toInt(), 8);
    EXPECT_FALSE(findObject(flyout, QStringLiteral("TagChip")) == nullptr);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ArchivesTabTest, ACardsMenuOpenedAtTheWindowsCornerLiesInsideItWithItsEntriesWhole)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    // One column, and the card's lower right corner near the window's: a menu opened there has room neither
    // right of the pointer nor below it.
    window()->resize(330, 600);
    ASSERT_TRUE(cardsDrawn(3));
    QQuickItem *card = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        const QList<QQuickItem *> cards = all(QStringLiteral("ArchiveCard"));
        card = cards.isEmpty() ? nullptr : cards.first();
        return card && card->isVisible()
            && QRectF(0, 0, window()->width(), window()->height()).contains(cardSceneRect(card).bottomRight());
    }));
    const QPointF corner = cardSceneRect(card).bottomRight() - QPointF(4, 4);
    QTest::mouseMove(window(), corner.toPoint());
    ASSERT_TRUE(spinUntil([&] { return findItem(card, QStringLiteral("Root")) != nullptr; }));
    QTest::mouseClick(window(), Qt::RightButton, Qt::NoModifier, corner.toPoint());
    QObject *menu = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        menu = findObject(card, QStringLiteral("ArchiveMenu"));
        return menu && menu->property("opened").toBool();
    }));
    QQuickItem *panel = menu->property("contentItem").value<QQuickItem *>()->parentItem();
    ASSERT_NE(panel, nullptr);
    const QRectF placed(panel->mapToScene(QPointF(0, 0)), panel->size());
    // Opened at the pointer it would reach past both edges; it was moved in.
    ASSERT_GT(corner.x() + placed.width(), window()->width());
    ASSERT_GT(corner.y() + placed.height(), window()->height());
    EXPECT_GE(placed.left(), 0);
    EXPECT_GE(placed.top(), 0);
    EXPECT_LE(placed.right(), window()->width());
    EXPECT_LE(placed.bottom(), window()->height());
    for (const char *name : {"OpenTabMenuItem", "DownloadMenuItem", "CategoriesMenuItem"}) {
        SCOPED_TRACE(name);
        auto *entry = qobject_cast<QQuickItem *>(findObject(menu, QString::fromLatin1(name)));
        ASSERT_NE(entry, nullptr);
        EXPECT_GE(entry->width(), entry->implicitWidth());
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ArchivesTabTest, ACardsTagsFlyoutClosesOnceThePointerIsOverNeitherTheCardNorTheFlyout)
{
    openLibrary();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(cardsDrawn(3));
    QQuickItem *card = nullptr;
    for (QQuickItem *candidate : all(QStringLiteral("ArchiveCard"))) {
        if (!candidate->property("archive").value<Shared::Models::Main::Archive>().tags.isEmpty())
            card = candidate;
    }
    ASSERT_NE(card, nullptr);
    const QRectF cardRect = cardSceneRect(card);
    const auto rectOf = [](QObject *popup) {
        QQuickItem *panel = popup->property("contentItem").value<QQuickItem *>()->parentItem();
        return QRectF(panel->mapToScene(QPointF(0, 0)), panel->size());
    };
    // The mouse onto the card and then resting on its tag line until the flyout shows, its tags laid out. The
    // card's live items go each time it is back at rest.
    const auto openFlyout = [&]() -> QObject * {
        QQuickItem *tagLine = liveItem(card, QStringLiteral("TagsGrid"));
        if (!tagLine)
            return nullptr;
        QTest::mouseMove(window(), tagLine->mapToScene(QPointF(20, tagLine->height() / 2)).toPoint());
        QObject *flyout = nullptr;
        const bool opened = spinUntil([&] {
            flyout = findObject(card, QStringLiteral("TagsFlyout"));
            return flyout && flyout->property("opened").toBool()
                && rectOf(flyout).height() > 2 * flyout->property("padding").toReal();
        });
        return opened ? flyout : nullptr;
    };
    // A place of the window over neither the card nor the flyout.
    const auto away = [&](const QRectF &flyout) {
        for (const QPoint at : {QPoint(4, window()->height() - 4), QPoint(window()->width() - 4, window()->height() - 4),
                                QPoint(window()->width() - 4, 60), QPoint(4, 60)}) {
            if (!cardRect.contains(at) && !flyout.contains(at))
                return at;
        }
        return QPoint(-1, -1);
    };
    // Events enough for what the last move set off (the flyout looks again once the move is handled).
    const auto handled = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };

    struct Step
    {
        const char *where;
        bool staysOpen;
    };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"straight away, never over the flyout", {{"away", false}}},
        {"onto the card's title outside the flyout, then away", {{"title", true}, {"away", false}}},
        {"into the flyout, back onto the card, then away",
         {{"flyout", true}, {"title", true}, {"flyout", true}, {"away", false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QObject *flyout = openFlyout();
        ASSERT_NE(flyout, nullptr);
        const QRectF flyoutRect = rectOf(flyout);
        QQuickItem *title = findItem(card, QStringLiteral("Title"));
        ASSERT_NE(title, nullptr);
        const QPointF titleAt = title->mapToScene(QPointF(title->width() / 2, title->height() / 2));
        ASSERT_FALSE(flyoutRect.contains(titleAt)) << "the flyout covers the title";
        for (const Step &step : c.steps) {
            SCOPED_TRACE(step.where);
            const QString where = QString::fromLatin1(step.where);
            const QPoint at = where == QLatin1String("away")  ? away(flyoutRect)
                            : where == QLatin1String("title") ? titleAt.toPoint()
                                                               : flyoutRect.center().toPoint();
            ASSERT_NE(at, QPoint(-1, -1));
            QTest::mouseMove(window(), at);
            if (step.staysOpen) {
                handled();
                EXPECT_TRUE(flyout->property("opened").toBool());
            } else {
                EXPECT_TRUE(spinUntil([flyout] { return !flyout->property("visible").toBool(); }));
            }
        }
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// The window as the program opens it, or first smaller and made bigger by the window manager before or after
// the library has loaded.
struct WindowCase
{
    const char *name;
    int startWidth;
    bool resizeBeforeLoad;
};

// A library of thirty archives, more than a row of the widest window holds.
class ArchivesTabFullLibraryTest : public ArchivesTabTest, public ::testing::WithParamInterface<WindowCase>
{
protected:
    [[nodiscard]] int libraryArchives() const override { return 30; }
};

INSTANTIATE_TEST_SUITE_P(Windows, ArchivesTabFullLibraryTest,
                         ::testing::Values(WindowCase{"AtItsSize", 1280, false},
                                           WindowCase{"MadeBiggerBeforeTheLoad", 800, true},
                                           WindowCase{"MadeBiggerAfterTheLoad", 800, false}),
                         [](const ::testing::TestParamInfo<WindowCase> &param) { return param.param.name; });

TEST_P(ArchivesTabFullLibraryTest, TheCardsOfARowStandSideBySideAcrossTheWidthAndTheRowIsCentred)
{
    const WindowCase c = GetParam();
    openLibrary([this, &c] {
        window()->resize(c.startWidth, 800);
        if (c.resizeBeforeLoad) {
            QCoreApplication::processEvents();
            window()->resize(1280, 800);
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    window()->resize(1280, 800);
    QQuickItem *grid = item(QStringLiteral("ArchivesGrid"));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(spinUntil([grid] { return grid->width() > 1200 && grid->property("count").toInt() > 0; }));
    const int columns = grid->property("columns").toInt();
    const qreal cellWidth = grid->property("cellWidth").toReal();
    ASSERT_GT(columns, 4);
    // Each card of the first row one cell right of the one before, on the same line; the row's room left over
    // is shared by both sides.
    const auto cardAt = [grid](int index) { return cardOfCell(grid, index); };
    std::vector<QPointF> at;
    qreal cardWidth = 0;
    ASSERT_TRUE(spinUntil([&] {
        at.clear();
        for (int i = 0; i < columns; ++i) {
            QQuickItem *card = cardAt(i);
            if (!card)
                return false;
            const QRectF placed = grid->mapRectFromScene(cardSceneRect(card));
            cardWidth = placed.width();
            at.push_back(placed.topLeft());
        }
        return true;
    }));
    for (int i = 1; i < columns; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(at[i].y(), at[0].y());
        EXPECT_DOUBLE_EQ(at[i].x(), at[i - 1].x() + cellWidth);
    }
    // The cells are the card's measures and the room between two.
    EXPECT_EQ(cardWidth, Ui::Views::Items::GenericArchiveItem::CardWidth);
    EXPECT_EQ(cellWidth, Ui::Views::Items::GenericArchiveItem::CardWidth + grid->property("spacing").toInt());
    // A card is as high as its title line, its thumbnail band and its tag line, and the cells follow it.
    QQuickItem *look = findItem(cardAt(0), QStringLiteral("ArchiveCard"));
    ASSERT_NE(look, nullptr);
    QQuickItem *title = liveItem(look, QStringLiteral("Title"));
    QQuickItem *tagLine = findItem(look, QStringLiteral("TagsLine"));
    ASSERT_TRUE(title && tagLine);
    EXPECT_EQ(look->height(), std::ceil(title->implicitHeight())
                                  + int(Ui::Views::Items::GenericArchiveItem::ThumbnailHeight)
                                  + std::ceil(tagLine->implicitHeight()));
    EXPECT_EQ(grid->property("cellHeight").toInt(), look->height() + grid->property("spacing").toInt());
    const qreal left = at.front().x();
    const qreal right = grid->width() - (at.back().x() + cardWidth);
    EXPECT_GE(left, 0);
    EXPECT_LE(std::abs(left - right), 1.0) << left << " " << right;
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// A library of a hundred archives on one page: some seventeen rows, more than the grid holds with its cache.
class ArchivesTabLongLibraryTest : public ArchivesTabTest
{
protected:
    [[nodiscard]] int libraryArchives() const override { return 100; }

    // The library in a window some four rows of cards high, its grid holding all hundred archives; null (with
    // the failure told) where it does not come.
    QQuickItem *openLongGrid()
    {
        openLibrary([this] { window()->resize(1280, 600); });
        if (HasFatalFailure())
            return nullptr;
        QQuickItem *grid = item(QStringLiteral("ArchivesGrid"));
        if (!grid || !spinUntil([grid] { return grid->property("count").toInt() == 100 && grid->height() > 0; })) {
            ADD_FAILURE() << "the grid did not come with the whole library";
            return nullptr;
        }
        return grid;
    }
};

TEST_F(ArchivesTabLongLibraryTest, ScrollingThroughTheGridBindsItsCardsToOtherArchivesRatherThanMakingNewOnes)
{
    QQuickItem *grid = openLongGrid();
    ASSERT_NE(grid, nullptr);
    const QList<Shared::Models::Main::Archive> shown = list()->data()->archiveList()->archives();
    ASSERT_EQ(shown.size(), 100);
    const auto cardAt = [grid](int index) { return cardOfCell(grid, index); };
    // The card of a cell shows that cell's archive.
    const auto boundAt = [&](int index) {
        QQuickItem *card = cardAt(index);
        return card && card->property("archive").value<Shared::Models::Main::Archive>().arcid == shown[index].arcid;
    };
    ASSERT_TRUE(spinUntil([&] { return boundAt(0); }));

    // Every card met on the way, and how many of them went; the cells are the grid's own, made and let go.
    QSet<QQuickItem *> met;
    int destroyed = 0;
    const auto meet = [&] {
        for (QQuickItem *card : all(QStringLiteral("ArchiveCard"))) {
            if (!met.contains(card)) {
                met.insert(card);
                QObject::connect(card, &QObject::destroyed, grid, [&destroyed] { ++destroyed; });
            }
        }
    };

    // Down to the last row half a row at a time, each step's top row bound before the next.
    const int columns = grid->property("columns").toInt();
    const qreal cellHeight = grid->property("cellHeight").toReal();
    const qreal bottom = grid->property("contentHeight").toReal() - grid->height();
    ASSERT_GT(bottom, 3 * grid->height());
    for (qreal y = 0; y < bottom + cellHeight / 2; y += cellHeight / 2) {
        grid->setProperty("contentY", std::min(y, bottom));
        const int top = std::min(int(std::min(y, bottom) / cellHeight) * columns, int(shown.size()) - 1);
        ASSERT_TRUE(spinUntil([&] { return boundAt(top); })) << y;
        meet();
    }
    const int last = int(shown.size()) - 1;
    ASSERT_TRUE(spinUntil([&] { return boundAt(last); }));
    meet();
    // No more cards than the grid holds at once with its cache, for the hundred archives.
    EXPECT_EQ(destroyed, 0);
    EXPECT_LT(met.size(), shown.size() / 2) << met.size();

    // A card bound again runs the command of its new cell: a middle click opens that archive behind.
    clickItem(cardAt(last), Qt::MiddleButton);
    ASSERT_TRUE(spinUntil([this, &shown, last] {
        return tabIds().contains(QStringLiteral("Archive_") + shown[last].arcid);
    })) << tabIds().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// However far the grid moves, every cell in view holds the card of its own archive as soon as the move is made,
// before any frame can show it; the cells made for the cache around the view get theirs afterwards.
TEST_F(ArchivesTabLongLibraryTest, ACellMovedIntoViewHoldsItsCardAtOnceAndTheCellsOfTheCacheGetTheirsAfter)
{
    openLibrary([this] { window()->resize(1280, 600); });
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *grid = item(QStringLiteral("ArchivesGrid"));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(spinUntil([grid] {
        return grid->property("count").toInt() == 100 && grid->height() > 0
            && grid->property("cacheBuffer").toInt() == std::lround(grid->height());
    }));
    const QList<Shared::Models::Main::Archive> shown = list()->data()->archiveList()->archives();
    ASSERT_EQ(shown.size(), 100);
    const int columns = grid->property("columns").toInt();
    const qreal cellHeight = grid->property("cellHeight").toReal();
    const qreal bottom = grid->property("contentHeight").toReal() - grid->height();
    ASSERT_GT(columns, 0);
    ASSERT_GT(bottom, 3 * grid->height());
    const auto cellAt = [grid](int index) {
        QQuickItem *cell = nullptr;
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, index));
        return cell;
    };
    const auto boundAt = [&](int index) {
        QQuickItem *card = cardOfCell(grid, index);
        return card && card->property("archive").value<Shared::Models::Main::Archive>().arcid == shown[index].arcid;
    };
    // The cells the grid holds between two heights of its content, each with its card.
    const auto allBound = [&](qreal from, qreal to, bool madeOnly) {
        const int first = std::max(0, int(from / cellHeight)) * columns;
        const int last = std::min(int(shown.size()), (int(to / cellHeight) + 1) * columns);
        for (int index = first; index < last; ++index) {
            if ((!madeOnly || cellAt(index)) && !boundAt(index))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(spinUntil([&] { return allBound(0, grid->height() - 1, false); }));

    // A third of a row, a row, and three screens at a time: into the cache, and past it.
    qreal y = 0;
    for (const qreal step : {cellHeight / 3, cellHeight, cellHeight / 3, 3 * grid->height(), cellHeight}) {
        y = std::min(y + step, bottom);
        SCOPED_TRACE(y);
        grid->setProperty("contentY", y);
        EXPECT_TRUE(allBound(y, y + grid->height() - 1, false));
        const qreal cache = grid->property("cacheBuffer").toReal();
        EXPECT_TRUE(spinUntil([&] { return allBound(y - cache, y + grid->height() + cache, true); }));
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// Jumps made one straight after the other let go of cells whose pictures are still being painted, and bind their
// cards to other cells at once: every cell in view at the end shows the picture of its own archive.
TEST_F(ArchivesTabLongLibraryTest, CellsLetGoWhileTheirPicturesArePaintedHandNoneOfThemToTheCellsAfter)
{
    QQuickItem *grid = openLongGrid();
    ASSERT_NE(grid, nullptr);
    const QList<Shared::Models::Main::Archive> shown = list()->data()->archiveList()->archives();
    ASSERT_EQ(shown.size(), 100);
    const int columns = grid->property("columns").toInt();
    const qreal cellHeight = grid->property("cellHeight").toReal();
    const qreal bottom = grid->property("contentHeight").toReal() - grid->height();
    ASSERT_GT(columns, 0);
    ASSERT_GT(bottom, 3 * grid->height());
    // The window's pixels as the picture's, but for a unit of a channel here and there: text blended over the
    // window can round otherwise than in the picture (seen on a loaded machine), and any other archive's picture is
    // far off.
    const auto alike = [](const QImage &drawn, const QImage &picture) {
        if (drawn.size() != picture.size())
            return false;
        for (int y = 0; y < drawn.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            for (int x = 0; x < drawn.width(); ++x) {
                if (std::abs(qRed(a[x]) - qRed(b[x])) > 1 || std::abs(qGreen(a[x]) - qGreen(b[x])) > 1
                    || std::abs(qBlue(a[x]) - qBlue(b[x])) > 1)
                    return false;
            }
        }
        return true;
    };
    // Every cell in view at `y` rests as the painted picture of its own archive, and the window shows that
    // picture where the cell lies wholly in view (`compared` of them).
    int compared = 0;
    // What the last look found wrong.
    std::string why;
    const auto picturedAt = [&](qreal y) {
        compared = 0;
        const int first = int(y / cellHeight) * columns;
        const int last = std::min(int(shown.size()), (int((y + grid->height() - 1) / cellHeight) + 1) * columns);
        const QRectF view = grid->mapRectToScene(QRectF(0, 0, grid->width(), grid->height()));
        const QImage frame = window()->grabWindow().convertToFormat(QImage::Format_RGB32);
        for (int index = first; index < last; ++index) {
            auto *cell = qobject_cast<Ui::Views::Items::ArchiveCell *>(cardOfCell(grid, index));
            why = "cell " + std::to_string(index);
            if (!cell) {
                why += " is not made";
                return false;
            }
            if (!cell->pictureShown() || !cell->ready()) {
                why += " shows no ready picture: shown " + std::to_string(cell->pictureShown()) + ", ready "
                       + std::to_string(cell->ready()) + ", card live "
                       + std::to_string(cell->card() && cell->card()->live());
                return false;
            }
            if (cell->look().title != shown[index].title
                || cell->card()->property("archive").value<Shared::Models::Main::Archive>().arcid
                       != shown[index].arcid) {
                why += " is bound to another archive";
                return false;
            }
            const QImage picture = Ui::Views::Items::ArchiveCell::paint(cell->look());
            const QPointF at = cell->mapToScene(cell->cardRect().topLeft()
                                                - QPointF(Ui::Views::Items::ArchiveCell::margin,
                                                          Ui::Views::Items::ArchiveCell::margin));
            const QRect placed(at.toPoint(), picture.size());
            if (!view.contains(placed))
                continue;
            if (!alike(frame.copy(placed), picture.convertToFormat(QImage::Format_RGB32))) {
                why += " is drawn otherwise than its picture";
                return false;
            }
            ++compared;
        }
        return true;
    };
    // The pointer away from every card, which would make its card live rather than pictured.
    QTest::mouseMove(window(), QPoint(1, 1));
    auto *firstCell = qobject_cast<Ui::Views::Items::ArchiveCell *>(cardOfCell(grid, 0));
    ASSERT_TRUE(firstCell && firstCell->available()) << "a window that shows no pictures";
    ASSERT_TRUE(spinUntil([&] { return picturedAt(0); })) << why;

    // Each jump's cells are made and bound, their paints started, and the next jump lets them go.
    for (const qreal y : {grid->height() * 2, grid->height() * 3.5, grid->height() * 1.5, bottom}) {
        grid->setProperty("contentY", y);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(spinUntil([&] { return picturedAt(bottom); })) << why;
    // The last row holds what the hundred leave over.
    EXPECT_GE(compared, int(shown.size()) % columns);
    // And back to where the grid began, the same way.
    for (const qreal y : {bottom - grid->height() * 2, grid->height() * 2.5, 0.0}) {
        grid->setProperty("contentY", y);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(spinUntil([&] { return picturedAt(0); })) << why;
    EXPECT_GE(compared, columns);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ArchivesTabLongLibraryTest, TheFirstFrameMakesOnlyTheCardsInViewAndTheCacheAroundThemComesAfter)
{
    // What the grid had made when the first scene with cards was handed to be drawn.
    struct FirstScene
    {
        qsizetype cards = -1;
        qreal height = 0;
        qreal cellHeight = 0;
        int columns = 0;
        int cacheBuffer = -1;
    };
    FirstScene first;
    openLibrary([this, &first] {
        // Read while the window's items stand still for the scene to be taken from them.
        QObject::connect(
            window(), &QQuickWindow::beforeSynchronizing, window(),
            [this, &first] {
                if (first.cards > 0)
                    return;
                QQuickItem *grid = findItem(window()->contentItem(), QStringLiteral("ArchivesGrid"));
                if (!grid)
                    return;
                const qsizetype cards = findItems(grid, QStringLiteral("ArchiveCard")).size();
                if (cards == 0)
                    return;
                first = {cards, grid->height(), grid->property("cellHeight").toReal(),
                         grid->property("columns").toInt(), grid->property("cacheBuffer").toInt()};
            },
            Qt::DirectConnection);
    });
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *grid = item(QStringLiteral("ArchivesGrid"));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(spinUntil([&first] { return first.cards > 0; }));
    ASSERT_GT(first.cellHeight, 0);
    // The rows the grid's height cuts through, one more at most.
    const qsizetype inView = qsizetype(std::ceil(first.height / first.cellHeight) + 1) * first.columns;
    ASSERT_LT(inView, grid->property("count").toInt());
    EXPECT_LE(first.cards, inView);
    EXPECT_EQ(first.cacheBuffer, 0);

    // Once drawn, the grid keeps a screen of cards above and one below, and scrolled they are made ahead.
    ASSERT_TRUE(spinUntil([grid] {
        return grid->height() > 0 && grid->property("cacheBuffer").toInt() == std::lround(grid->height());
    }));
    ASSERT_TRUE(spinUntil([this, grid, inView] {
        return findItems(grid, QStringLiteral("ArchiveCard")).size() > inView;
    }));
    grid->setProperty("contentY", grid->property("contentY").toReal() + grid->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->property("cacheBuffer").toInt(), std::lround(grid->height()));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
