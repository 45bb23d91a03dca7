/*
 * Drives the archives page through its two entry points, loading bookmarks and refreshing, against
 * a fake server. Loading covers three jobs: bringing back or offering the saved session, opening
 * bookmarked archives as tabs, and dropping non-duplicate pairs whose archives are gone. The tests
 * vary the settings and the state of the archive index, because the index decides whether an
 * archive counts as missing. The server's request log shows whether an answer came from the index
 * or from the network.
 */
#include "Shared/Models/Enums.h"
#include "Shared/Models/Main/ArchiveHit.h"
#include "tests/Shared/Support/Tabs/ArchiveTab.h"
#include "tests/Shared/ViewModels/Bookmarks/BookmarksFixture.h"

#include <gtest/gtest.h>

#include <QFile>

namespace Tavrel::Testing {
namespace {

using Shared::Messages::NotificationSeverity;
using Shared::Models::SessionMode;
using Shared::Models::Tab;
using Shared::Models::Main::ArchiveHit;
using Shared::ViewModels::ArchivesPageViewModel;

class ArchivesPageTest : public BookmarksFixture
{
protected:
    // The session file holds one archive tab, or there is no session file at all.
    void saveSession(bool withTab)
    {
        m_tabs->closeAllTabs();
        // Both the session file and its ".old" companion are removed, so a case without a saved
        // tab cannot pick up the session of the case before it.
        const QString path = *m_session->sessionPath(m_profile->uid());
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".old"));
        if (withTab) {
            // The tab is opened, written out by suspend and closed again. A tab found later must
            // then come from the restore, not from this setup. Archive 0 has to be in the index,
            // as the optional is dereferenced unchecked.
            m_service->openTab(*m_service->getArchive(archiveId(0)), false, QList<Shared::Models::Main::Archive>{});
            run(m_session->suspend());
            m_tabs->closeAllTabs();
        }
        // Clears an offer left by an earlier case, since the cases share one session service.
        m_session->setShowRestore(false);
    }

    [[nodiscard]] static QList<ArchiveHit> pairs(const QList<std::pair<QString, QString>> &ids)
    {
        QList<ArchiveHit> hits;
        for (const auto &[left, right] : ids)
            hits.append(ArchiveHit{left, right});
        return hits;
    }

    [[nodiscard]] qsizetype metadataRequests(const QString &id) const
    {
        return requestsTo("GET", QStringLiteral("/api/archives/") + id + QStringLiteral("/metadata"));
    }
};

TEST_F(ArchivesPageTest, TheSessionComesBackAsTheUserChose)
{
    // The first two members are the input and the last two the expected result. An offer and a
    // restore exclude each other in the table, and neither happens without a saved tab.
    struct Case
    {
        SessionMode mode;
        bool savedTab;
        bool offered;
        bool restored;
    };
    const Case cases[] = {
        {SessionMode::Never, true, false, false},
        {SessionMode::Ask, false, false, false},
        {SessionMode::Ask, true, true, false},
        {SessionMode::Always, true, false, true},
        {SessionMode::Always, false, false, false},
    };
    const QString restoredTab = QStringLiteral("Archive_") + archiveId(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << ", saved tab " << c.savedTab);
        saveSession(c.savedTab);
        m_settings->setSessionMode(c.mode);
        run(m_page->loadBookmarks());
        EXPECT_EQ(m_session->showRestore(), c.offered);
        EXPECT_EQ(tabIds().contains(restoredTab), c.restored) << tabIds().join(u' ').toStdString();
    }
}

TEST_F(ArchivesPageTest, BookmarksOpenBehindTheLibraryAndAMissingOneIsReported)
{
    m_settings->setSessionMode(SessionMode::Never);
    m_tabs->openTab(Tab::Archives, true);
    ASSERT_EQ(m_tabs->currentTab()->customTabId(), QStringLiteral("Archives"));
    // The missing archive stands between two existing ones, so the test also shows that it does
    // not stop those after it.
    setBookmarks({{archiveId(0), 0}, {goneId, 3}, {archiveId(2), 1}});

    // Off by default: the bookmarks stay where they are.
    run(m_page->loadBookmarks());
    EXPECT_EQ(tabIds(), QStringList{QStringLiteral("Archives")});
    EXPECT_TRUE(ownNotifications().isEmpty());

    m_settings->setOpenBookmarksStart(true);
    run(m_page->loadBookmarks());
    EXPECT_EQ(tabIds(), (QStringList{QStringLiteral("Archives"), QStringLiteral("Archive_") + archiveId(0),
                                     QStringLiteral("Archive_") + archiveId(2)}));
    // The bookmarks open in the background, so the library tab stays the current one.
    EXPECT_EQ(m_tabs->currentTab()->customTabId(), QStringLiteral("Archives"));
    for (const auto &tab : m_tabs->tabItems()) {
        // The library tab is not an ArchiveTab, so the cast gives null and skips it.
        if (const auto archive = std::dynamic_pointer_cast<ArchiveTab>(tab)) {
            EXPECT_TRUE(archive->group().isEmpty());
        }
    }

    const QList<Shared::Messages::Notification> notes = ownNotifications();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first().title, QStringLiteral("Bookmarked archive with ID ") + goneId + QStringLiteral(" not found"));
    EXPECT_TRUE(notes.first().content.isEmpty());
    EXPECT_EQ(notes.first().duration, 5000);
    EXPECT_EQ(notes.first().severity, NotificationSeverity::Warning);
    // Nothing was asked of the server: without incremental caching the index is the whole answer.
    EXPECT_EQ(metadataRequests(goneId), 0);
}

TEST_F(ArchivesPageTest, PairsWithAnArchiveGoneFromTheLibraryAreDropped)
{
    m_settings->setSessionMode(SessionMode::Never);
    QStringList ids;
    for (int i = 0; i < 6; ++i)
        ids << archiveId(i);
    // Ids 3 and goneId are missing by the time of the load, so the second and third pairs fall.
    // The last pair survives although ids[4] also stands in a dropped pair: pairs are judged one
    // by one.
    m_profile->setMarkedAsNonDuplicated(pairs({{ids[0], ids[1]}, {ids[2], ids[3]}, {goneId, ids[4]}, {ids[4], ids[5]}}));
    // Deleted on the server since the last load: the next load of the index no longer has it.
    ASSERT_TRUE(m_server->library().removeArchive(ids[3]));
    // The deletion on the server is not enough. The index has to be loaded again before the page
    // can see it, which the assertion below confirms.
    reload(true);
    ASSERT_FALSE(m_service->getArchive(ids[3]).has_value());

    run(m_page->loadBookmarks());
    EXPECT_EQ(m_profile->markedAsNonDuplicated(), pairs({{ids[0], ids[1]}, {ids[4], ids[5]}}));
}

TEST_F(ArchivesPageTest, AnIndexThatDidNotLoadLeavesThePairsAlone)
{
    m_settings->setSessionMode(SessionMode::Never);
    const QList<ArchiveHit> marked = pairs({{archiveId(0), archiveId(1)}, {archiveId(2), goneId}});
    m_profile->setMarkedAsNonDuplicated(marked);
    // A new archive service has an empty index until its first load.
    makeService();
    makeViewModels();
    ASSERT_TRUE(m_service->archives()->isEmpty());

    run(m_page->loadBookmarks());
    // Even the pair with goneId stays. Judged by an empty index every archive would look missing,
    // and one failed load would wipe the user's marks.
    EXPECT_EQ(m_profile->markedAsNonDuplicated(), marked);
}

TEST_F(ArchivesPageTest, IncrementalCachingFetchesThePairsArchivesOnceEach)
{
    m_settings->setSessionMode(SessionMode::Never);
    m_settings->setUseIncrementalCaching(true);
    makeService();
    makeViewModels();
    ASSERT_TRUE(m_service->archives()->isEmpty());
    m_profile->setMarkedAsNonDuplicated(pairs({{archiveId(0), archiveId(1)},
                                               {archiveId(1), archiveId(2)},
                                               {archiveId(3), goneId}}));
    // Cleared after the setup, so the counts below cover the page's own requests.
    m_server->http().clearRequestLog();

    run(m_page->loadBookmarks());
    // The expected ids are sorted because they are compared as an ordered list. Archive 3 is in
    // the index even though its pair is dropped for the sake of its partner.
    QStringList expected{archiveId(0), archiveId(1), archiveId(2), archiveId(3)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(indexIds(), expected);
    // The three pairs name six ids, five of them distinct, as archive 1 occurs twice. Each
    // distinct id costs one request, including goneId: with incremental caching, absence from the
    // index does not prove that an archive is gone.
    for (const QString &id : {archiveId(0), archiveId(1), archiveId(2), archiveId(3), goneId})
        EXPECT_EQ(metadataRequests(id), 1) << id.toStdString();
    EXPECT_EQ(m_profile->markedAsNonDuplicated(),
              pairs({{archiveId(0), archiveId(1)}, {archiveId(1), archiveId(2)}}));
}

TEST_F(ArchivesPageTest, RefreshAsksTheServerEvenWithAFreshCache)
{
    const qsizetype before = archiveListRequests();
    reload(false);
    // This baseline shows that an ordinary load makes no list request here, so the one extra
    // request below must come from refresh.
    ASSERT_EQ(archiveListRequests(), before) << "the cache files were expected to serve a normal load";

    run(m_page->refresh());
    EXPECT_EQ(archiveListRequests(), before + 1);
    EXPECT_EQ(indexIds(), serverIds());
}

} // namespace
} // namespace Tavrel::Testing
