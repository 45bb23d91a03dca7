#include "tests/Ui/Archive/ArchiveTabFixture.h"

#include "Shared/Services/EventsService.h"
#include "Ui/Views/Dialogs/ProgressConflict.h"

#include <QSignalSpy>

namespace Tavrel::Testing {
namespace {

using Shared::Models::ArchiveTabState;
using Shared::Models::Main::Archive;
using Ui::Views::Tabs::ArchiveTab;

class ArchiveTabTest : public ArchiveTabFixture
{
protected:
    // Turns of the event loop in which a load, had one been started, would have reached the server.
    void settle()
    {
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        spinUntil([this] { return !loadRequests().isEmpty(); }, std::chrono::milliseconds(300));
    }

    // The requests a tab's load makes (the record and the page list); the thumbnails shown meanwhile are left out.
    [[nodiscard]] QStringList loadRequests() const
    {
        QStringList made;
        for (const QString &request : requests()) {
            if (request.endsWith(QLatin1String("/metadata")) || request.endsWith(QLatin1String("/files")))
                made.append(request);
        }
        return made;
    }

    static int readerPage(ArchiveTab *tab)
    {
        const auto content = tab->content()->data()->readerContent();
        return content ? content->page : -1;
    }
};

TEST_F(ArchiveTabTest, RestoredTabNeverShownSavesTheStateItWasRestoredWith)
{
    connectHost();
    const ArchiveTabState saved(archive(0).arcid, 7, true,
                                {archive(2).arcid, QStringLiteral("0000000000000000000000000000000000000000"),
                                 archive(1).arcid});
    const auto built = build(0, saved);
    ASSERT_TRUE(spinUntil([&] { return loadedPage(built.get()); })) << "the restored tab never loaded";

    const auto state = std::dynamic_pointer_cast<ArchiveTabState>(built->getTabState());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->id, saved.id);
    EXPECT_EQ(state->page, saved.page);
    EXPECT_EQ(state->wasOpen, saved.wasOpen);
    EXPECT_EQ(state->next, saved.next) << "the unknown id is still saved until the page was shown";
    // The group itself holds only what the library still has, in the saved order.
    QStringList group;
    for (const Archive &member : built->content()->data()->group())
        group.append(member.arcid);
    EXPECT_EQ(group, QStringList({archive(2).arcid, archive(1).arcid}));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

TEST_F(ArchiveTabTest, RestoredOpenTabOpensTheReaderWhereItWas)
{
    struct Case
    {
        const char *name;
        std::optional<int> savedPage;
        int bookmarkPage; // -1: none
        int expected;
    };
    const Case cases[] = {
        {"saved page", 7, 3, 7},
        {"no saved page: the bookmark", std::nullopt, 5, 5},
        {"neither: the first page", std::nullopt, -1, 0},
    };
    connectHost();
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bookmarkPage >= 0)
            bookmark(index, c.bookmarkPage);
        ArchiveTab *opened = restore(index, ArchiveTabState(archive(index).arcid, c.savedPage, true, {}));
        ASSERT_NE(opened, nullptr);
        ASSERT_TRUE(spinUntil([&] { return opened->content()->firstLoadDone(); }));
        ASSERT_TRUE(spinUntil([&] { return opened->content()->data()->showReader(); }));
        EXPECT_EQ(readerPage(opened), c.expected);
        const auto state = std::dynamic_pointer_cast<ArchiveTabState>(opened->getTabState());
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->wasOpen);
        EXPECT_EQ(state->page, std::optional<int>(c.expected)) << "the state now describes the reader";
        // The page under the reader stays hidden until the reader closes.
        QQuickItem *grid = findItemWhere(contentView(opened), [](QQuickItem *item) {
            return item->objectName() == QLatin1String("ImagesGrid");
        });
        ASSERT_NE(grid, nullptr);
        EXPECT_FALSE(grid->isVisible());
        ASSERT_TRUE(spinUntil([&] { return !opened->content()->reader()->readerBusy(); }));
        opened->content()->reader()->closeReader();
        EXPECT_TRUE(spinUntil([&] { return !opened->content()->data()->showReader() && grid->isVisible(); }))
            << opened->content()->data()->showReader() << grid->isVisible() << grid->opacity();
        ++index;
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

TEST_F(ArchiveTabTest, APageTheReaderDoesNotOpenOnShows)
{
    connectHost();
    auto grid = [this](ArchiveTab *tab) {
        return findItemWhere(contentView(tab),
                             [](QQuickItem *item) { return item->objectName() == QLatin1String("ImagesGrid"); });
    };

    // Restored on a page past the archive's pages (it has fewer now).
    ArchiveTab *restored = restore(0, ArchiveTabState(archive(0).arcid, 500, true, {}));
    ASSERT_NE(restored, nullptr);
    ASSERT_TRUE(spinUntil([&] { return restored->content()->firstLoadDone(); }));
    EXPECT_FALSE(restored->content()->data()->showReader());
    ASSERT_NE(grid(restored), nullptr);
    EXPECT_TRUE(grid(restored)->isVisible()) << "the tab is left blank";

    // The load fails, and the retry loads the page: the reader that was asked for at load never opened.
    m_settings->setOpenReader(true);
    Tools::Fault failure;
    failure.status = 500;
    m_server->http().addFault("GET", QStringLiteral("/api/archives/{id}/files"), failure);
    ArchiveTab *failed = open(1);
    ASSERT_NE(failed, nullptr);
    ASSERT_TRUE(spinUntil([&] { return failed->content()->firstLoadDone(); }));
    ASSERT_TRUE(failed->content()->data()->refreshOnErrorButton());
    ASSERT_NE(grid(failed), nullptr);
    EXPECT_TRUE(grid(failed)->isVisible());
    m_server->http().clearFaults();
    failed->content()->data()->reloadCommand(true);
    ASSERT_TRUE(spinUntil([&] { return loadedPage(failed); }));
    EXPECT_FALSE(failed->content()->data()->showReader());
    EXPECT_TRUE(grid(failed)->isVisible()) << "the tab is left blank after the retry";
    m_settings->setOpenReader(false);
}

TEST_F(ArchiveTabTest, OpenReaderSettingOpensAtTheBookmarkOrTheFirstPage)
{
    connectHost();
    m_settings->setOpenReader(true);
    bookmark(1, 9);
    const struct
    {
        int archive;
        int expected;
    } cases[] = {{1, 9}, {2, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive);
        ArchiveTab *opened = open(c.archive);
        ASSERT_NE(opened, nullptr);
        ASSERT_TRUE(spinUntil([&] { return opened->content()->data()->showReader(); }));
        EXPECT_EQ(readerPage(opened), c.expected);
    }
    // Without the setting a tab opens on its page.
    m_settings->setOpenReader(false);
    ArchiveTab *plain = open(3);
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(spinUntil([&] { return plain->content()->firstLoadDone(); }));
    EXPECT_FALSE(plain->content()->data()->showReader());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

TEST_F(ArchiveTabTest, FirstDisplayWaitsForTheLoadWhicheverComesFirst)
{
    connectHost();
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "shown before the load" : "loaded before shown");
        const int index = shownFirst ? 0 : 1;
        const auto built = build(index, ArchiveTabState(archive(index).arcid, 4, true, {}));
        auto *content = built->content();
        QStringList order;
        QObject::connect(content, &Ui::Views::Tabs::Content::ArchiveTabContent::archiveLoaded, content,
                         [&] { order.append(QStringLiteral("loaded")); });
        QObject::connect(content, &Ui::Views::Tabs::Content::ArchiveTabContent::firstDisplayed, content, [&] {
            order.append(QStringLiteral("displayed"));
            if (content->data()->archiveImages()->rowCount() == 0)
                order.append(QStringLiteral("without pages"));
        });
        if (shownFirst) {
            content->loaded();
            EXPECT_FALSE(content->firstLoadDone());
        } else {
            ASSERT_TRUE(spinUntil([&] { return loadedPage(built.get()); }));
            EXPECT_FALSE(content->firstLoadDone()) << "nothing shown yet";
            EXPECT_FALSE(content->data()->showReader());
            content->loaded();
        }
        ASSERT_TRUE(spinUntil([&] { return content->firstLoadDone(); }));
        // A second showing runs none of the one-time steps again.
        content->loaded();
        settle();
        EXPECT_EQ(order, QStringList({QStringLiteral("loaded"), QStringLiteral("displayed")}));
        EXPECT_TRUE(spinUntil([&] { return content->data()->showReader(); }));
        EXPECT_EQ(readerPage(built.get()), 4);
    }
}

TEST_F(ArchiveTabTest, ContinueShowsTheBookmarkedPageAndOpensThere)
{
    m_server->library().updateArchive(m_fakeIds.at(0), [](Tools::FakeArchive &record) { record.pageCount = 40; });
    connectHost();
    bookmark(0, 11);
    ArchiveTab *opened = open(0);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(spinUntil([&] { return loadedPage(opened) && opened->content()->firstLoadDone(); })) << requests().join(u' ').toStdString();
    EXPECT_EQ(opened->content()->continueText(), QStringLiteral("Continue (12/40)"));
    QQuickItem *view = contentView(opened);
    ASSERT_NE(view, nullptr);
    QQuickItem *button = findItemWhere(view, [](QQuickItem *item) { return item->objectName() == QLatin1String("ContinueButton"); });
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Continue (12/40)"));

    opened->content()->continueClick();
    ASSERT_TRUE(spinUntil([&] { return opened->content()->data()->showReader(); }));
    EXPECT_EQ(readerPage(opened), 11);

    // Without a bookmark there is nothing to continue.
    ArchiveTab *other = open(1);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(spinUntil([&] { return loadedPage(other); }));
    QQuickItem *otherButton = findItemWhere(contentView(other), [](QQuickItem *item) { return item->objectName() == QLatin1String("ContinueButton"); });
    ASSERT_NE(otherButton, nullptr);
    EXPECT_FALSE(otherButton->isVisible());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

TEST_F(ArchiveTabTest, ThumbnailClickOpensTheReaderOnlyWhileTheControlsAreOn)
{
    connectHost();
    ArchiveTab *opened = open(0);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(spinUntil([&] { return loadedPage(opened) && opened->content()->firstLoadDone(); }));
    auto *data = opened->content()->data();

    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        bool opens;
    };
    const Case cases[] = {
        {"controls off", [data] { data->setControlsEnabled(false); }, false},
        {"retry button shown", [data] { data->setRefreshOnErrorButton(true); }, false},
        {"controls on", [] {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        data->setRefreshOnErrorButton(false);
        data->setControlsEnabled(true);
        c.arrange();
        opened->content()->imagesGridItemClick(3);
        settle();
        EXPECT_EQ(data->showReader(), c.opens);
        if (c.opens) {
            EXPECT_EQ(readerPage(opened), 3);
        }
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

TEST_F(ArchiveTabTest, AKeptTabStartsItsLoadBeforeItsViewIsBuilt)
{
    connectHost();
    // The tab view builds a tab's view when its row comes in: the load is under way by then, not a turn later.
    std::optional<bool> startedAtInsert;
    const QString id = QStringLiteral("Archive_") + archive(0).arcid;
    QObject::connect(m_tabs->tabItemsModel(), &QAbstractItemModel::rowsInserted, m_tabs.get(),
                     [&] {
                         if (ArchiveTab *kept = tab(archive(0).arcid))
                             startedAtInsert = kept->content()->loadStarted();
                     });
    ArchiveTab *opened = open(0);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(startedAtInsert.has_value()) << qPrintable(id);
    EXPECT_TRUE(*startedAtInsert);
    ASSERT_TRUE(spinUntil([&] { return loadedPage(opened); }));

    // A tab built without the tabs service still loads, on the next turn of the event loop.
    const auto alone = build(1, ArchiveTabState(archive(1).arcid, 0, false, {}));
    EXPECT_FALSE(alone->content()->loadStarted());
    EXPECT_TRUE(spinUntil([&] { return loadedPage(alone.get()); }));
}

TEST_F(ArchiveTabTest, DuplicateTabIsDroppedWithoutLoadingOrListening)
{
    connectHost();
    ArchiveTab *first = open(0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(spinUntil([&] { return loadedPage(first) && first->content()->firstLoadDone(); }));
    settle();
    m_server->http().clearRequestLog();

    QSignalSpy opened(m_tabs.get(), &Shared::Services::TabsService::tabOpened);
    m_tabs->openTab(Shared::Models::Tab::Archive, true,
                    {QVariant::fromValue(archive(0)), QVariant::fromValue(QList<Archive>{})});
    ASSERT_TRUE(spinUntil([&] { return !opened.isEmpty(); }));
    EXPECT_FALSE(opened.first().at(1).toBool()) << "the second tab was kept";
    settle();
    EXPECT_EQ(tabIds().count(QStringLiteral("Archive_") + archive(0).arcid), 1);
    EXPECT_TRUE(loadRequests().isEmpty()) << loadRequests().join(u' ').toStdString();

    // Built and disposed at once, as the tabs service drops it: nothing it subscribed answers afterwards.
    const auto dropped = build(1, ArchiveTabState(archive(1).arcid, 2, true, {}));
    dropped->dispose();
    m_loose.clear();
    auto *data = dropped->content()->data();
    EXPECT_TRUE(data->disposed());
    EXPECT_TRUE(dropped->content()->isRemoved());
    Shared::Services::Service::resolve<Shared::Services::EventsService>()->raiseRebuildReaderImagesSetEvent();
    Q_EMIT data->rebuildReader();
    Q_EMIT data->zoomChangedEvent();
    dropped->content()->loaded();
    settle();
    EXPECT_TRUE(loadRequests().isEmpty()) << loadRequests().join(u' ').toStdString();
    EXPECT_EQ(data->archiveImages()->rowCount(), 0);
    EXPECT_EQ(data->archiveImagesReader()->rowCount(), 0);
    EXPECT_FALSE(dropped->content()->firstLoadDone());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

TEST(ArchiveTabHeaderTest, PositionOnlyWhileTheReaderIsOpen)
{
    const struct
    {
        bool open;
        int position;
        int pages;
        const char *expected;
    } cases[] = {
        {false, 12, 40, ""},
        {true, 12, 40, " (12/40)"},
        {true, 1, 1, " (1/1)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArchiveTab::positionText(c.open, c.position, c.pages), QString::fromLatin1(c.expected));
}

TEST_F(ArchiveTabTest, HeaderFollowsTheReader)
{
    connectHost();
    ArchiveTab *opened = open(0);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(spinUntil([&] { return loadedPage(opened) && opened->content()->firstLoadDone(); }));
    const QString title = archive(0).title;
    const int pages = opened->content()->data()->pages();
    EXPECT_EQ(opened->header(), title);
    EXPECT_EQ(opened->headerDetail(), QString());
    EXPECT_EQ(opened->toolTip(), title);

    opened->content()->reader()->openReader(4);
    ASSERT_TRUE(spinUntil([&] { return opened->content()->data()->showReader(); }));
    EXPECT_TRUE(spinUntil([&] { return opened->headerDetail() == QStringLiteral(" (5/%1)").arg(pages); }))
        << opened->headerDetail().toStdString();
    EXPECT_EQ(opened->header(), title) << "the title and the position are two parts";

    opened->content()->data()->setReaderIndex(6);
    EXPECT_EQ(opened->headerDetail(), QStringLiteral(" (7/%1)").arg(pages));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

TEST_F(ArchiveTabTest, ALongTitleIsCutButThePositionShowsAndTheIconFollowsTheBookmark)
{
    const QString longTitle = QStringLiteral("A very long title of an archive that no tab header has the room for");
    m_server->library().updateArchive(m_fakeIds.at(0), [&](Tools::FakeArchive &a) { a.title = longTitle; });
    connectHost();
    ArchiveTab *opened = open(0);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(spinUntil([&] { return loadedPage(opened) && opened->content()->firstLoadDone(); }));
    ASSERT_EQ(opened->header(), longTitle);
    QQuickItem *button = findItemWhere(window()->contentItem(), [opened](QQuickItem *item) {
        return item->objectName() == QLatin1String("TabButton")
            && item->property("tab").value<QObject *>() == opened;
    });
    ASSERT_NE(button, nullptr);
    QQuickItem *header = findItem(button, QStringLiteral("TabHeader"));
    QQuickItem *detail = findItem(button, QStringLiteral("TabHeaderDetail"));
    QQuickItem *icon = findItem(button, QStringLiteral("TabIcon"));
    ASSERT_TRUE(header && detail && icon);

    // Resting on the tab shows the whole title (the offscreen platform turns hover effects off).
    button->setProperty("hoverEnabled", true);
    QTest::mouseMove(window(), button->mapToScene(QPointF(10, button->height() / 2)).toPoint());
    QQuickItem *tip = nullptr;
    EXPECT_TRUE(spinUntil([&] {
        // Popups live in the window's overlay layer.
        tip = findItemWhere(window()->contentItem(), [&](QQuickItem *item) {
            bool inOverlay = false;
            for (QQuickItem *up = item->parentItem(); up && !inOverlay; up = up->parentItem())
                inOverlay = up->inherits("QQuickOverlay");
            return inOverlay && item->isVisible() && item->property("text").toString() == longTitle;
        });
        return tip != nullptr;
    })) << "no tooltip with the whole title";

    opened->content()->reader()->openReader(4);
    const QString position = QStringLiteral(" (5/%1)").arg(opened->content()->data()->pages());
    ASSERT_TRUE(spinUntil([&] { return detail->isVisible() && detail->property("text").toString() == position; }));
    ASSERT_TRUE(spinUntil([&] { return header->property("truncated").toBool(); })) << "the title is not cut";
    // The position stands whole inside the button.
    EXPECT_GE(detail->width(), detail->implicitWidth());
    const QRectF inButton = detail->mapRectToItem(button, QRectF(0, 0, detail->width(), detail->height()));
    EXPECT_LE(inButton.right(), button->width());
    EXPECT_EQ(opened->toolTip(), longTitle);

    // The icon: a picture without a bookmark, a star with one.
    const int without = icon->property("glyph").toInt();
    opened->content()->data()->setBookmarked(true);
    EXPECT_TRUE(spinUntil([&] { return icon->property("glyph").toInt() != without; }));
    EXPECT_EQ(icon->property("glyph").toInt(), opened->iconGlyph());
    opened->content()->data()->setBookmarked(false);
    EXPECT_TRUE(spinUntil([&] { return icon->property("glyph").toInt() == without; }));

}

} // namespace
} // namespace Tavrel::Testing
