#include "Shared/Services/CrashReporter.h"
#include "tests/Shared/ViewModels/Archive/ArchiveActionsFixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <optional>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::BookmarkedArchive;
using Shared::Models::BookmarkReminderMode;
using Shared::Models::ClearNewMode;
using Shared::Models::IDialogResult;
using Shared::Models::Main::Archive;

const QString removeTitle = QStringLiteral("Remove Bookmark?");
const QString addTitle = QStringLiteral("Bookmark Archive?");

// The reader of an archive tab over the fake server: an archive of a chosen size, new, its spreads built, and the
// reader on one of them.
class ReadingProgress : public ArchiveActionsFixture
{
protected:
    void SetUp() override
    {
        ArchiveActionsFixture::SetUp();
        // A failed ASSERT in the base set-up returns from that function alone, so it has to be
        // checked here before the members are used.
        if (HasFatalFailure())
            return;
        m_id = firstArchiveId();
        // Questions only where a test asks for them.
        m_settings->setRemoveBookmark(false);
        m_settings->setBookmarkReminder(false);
    }

    // A fresh tab on the archive, made `pages` long (and new) on the server, loaded, with the reader on the spread
    // whose last page is `shown`; none such leaves the reader without a spread.
    void openOn(int pages, int shown, bool twoPages = false, std::optional<int> serverProgress = std::nullopt)
    {
        // Every case reuses the same archive, and an earlier one may have cleared its flag or
        // moved its progress. Both are put back on the server before the reload fetches them.
        m_server->library().updateArchive(m_id, [&](Tools::FakeArchive &a) {
            a.pageCount = pages;
            a.isNew = true;
            a.progress = serverProgress.value_or(0);
        });
        m_viewModel = makeViewModel();
        Archive archive;
        archive.arcid = m_id;
        m_viewModel->setArchive(archive);
        m_viewModel->setTwoPages(twoPages);
        // Pairs then go by position, so a test can tell from the page count alone which spread
        // ends on a given page.
        m_viewModel->setSetBuilder(false);
        run(m_viewModel->reload(true));
        // This ends openOn but not the test that called it, which is why callers check
        // HasFatalFailure before going on.
        ASSERT_EQ(m_viewModel->pages(), pages);
        const auto &spreads = m_viewModel->archiveImagesReader()->items();
        for (int i = 0; i < spreads.size(); ++i) {
            // Matches the last page of a spread, so with two pages shown the first page of a pair
            // selects nothing. Passing -1 matches no spread.
            if (spreads[i].page == shown)
                m_viewModel->setReaderIndex(i);
        }
        // Drops the requests made by loading, so later counts cover just what the test itself
        // triggers.
        m_server->http().clearRequestLog();
    }

    // Replaces the whole bookmark list with one entry, page counting from 0. The view model has to
    // look its bookmark up again after that, so call this after openOn, which makes a new view
    // model.
    void bookmark(int page, int total)
    {
        m_settings->profile()->setBookmarks({std::make_shared<BookmarkedArchive>(m_id, page, total)});
        m_viewModel->reloadBookmarkedObject();
        ASSERT_TRUE(m_viewModel->bookmarked());
    }

    [[nodiscard]] qsizetype clearRequests() const { return archiveRequests("DELETE", m_id, QStringLiteral("/isnew")); }
    // Counts progress updates to whatever page, so a test can tell that no second one with another
    // number was sent.
    [[nodiscard]] qsizetype progressRequests() const
    {
        qsizetype count = 0;
        for (const Tools::FakeRequest &request : m_server->http().requestLog())
            count += request.method == "PUT"
                && request.path.startsWith(QStringLiteral("/api/archives/") + m_id + QStringLiteral("/progress/"));
        return count;
    }
    [[nodiscard]] bool serverSaysNew() const { return m_server->library().archive(m_id)->isNew; }

    void serverTracksProgress(bool tracks)
    {
        m_server->updateSettings([tracks](Tools::FakeServerSettings &s) { s.serverTracksProgress = tracks; });
        reportServer();
    }

    QString m_id;
};

// Original clears from the last index minus a tenth of it, rounded up and capped at ten: 30 pages
// give 29 - 3 = 26, and 200 give 199 - 10 = 189. Web clears on page 0 already. Custom needs one of
// its switched-on rules to be met: with none on, even the last page clears nothing, and with more
// than 25 percent on, index 7 of 30 (23 percent) is too early and 8 (27 percent) is enough.
TEST_F(ReadingProgress, TheUsersRuleDecidesWhetherTheNewFlagIsCleared)
{
    struct Case
    {
        ClearNewMode mode;
        bool onLastPage;
        bool moreThan25;
        bool atLeast10;
        int pages;
        int shown;
        int advanced;
        bool clears;
    };
    const auto original = ClearNewMode::Original;
    const auto custom = ClearNewMode::Custom;
    const std::vector<Case> cases{
        // The last tenth, never more than ten pages from the end.
        {original, false, false, false, 30, 25, 0, false},
        {original, false, false, false, 30, 26, 0, true},
        {original, false, false, false, 200, 188, 0, false},
        {original, false, false, false, 200, 189, 0, true},
        {original, false, false, false, 1, 0, 0, true},
        {ClearNewMode::Web, false, false, false, 30, 0, 0, true},
        {custom, false, false, false, 30, 29, 40, false},
        {custom, true, false, false, 30, 28, 0, false},
        {custom, true, false, false, 30, 29, 0, true},
        {custom, false, true, false, 30, 7, 0, false},
        {custom, false, true, false, 30, 8, 0, true},
        // Net pages turned: 12 forward and 2 back counts, 11 forward and 2 back does not.
        {custom, false, false, true, 30, 3, 10, true},
        {custom, false, false, true, 30, 3, 9, false},
        {custom, true, true, true, 30, 2, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", " << c.pages << " pages, on " << c.shown
                                        << ", advanced " << c.advanced);
        m_settings->setClearNew(c.mode);
        m_settings->setClearOnLastPage(c.onLastPage);
        m_settings->setClearMoreThan25(c.moreThan25);
        m_settings->setClearAtLeast10(c.atLeast10);
        openOn(c.pages, c.shown);
        if (HasFatalFailure())
            return;
        // Set after openOn, because that call replaces the view model and the count with it.
        m_viewModel->pagesAdvanced = c.advanced;
        ASSERT_TRUE(m_viewModel->isNew());

        EXPECT_FALSE(run(m_viewModel->saveReaderData(false)));
        EXPECT_EQ(clearRequests(), c.clears ? 1 : 0);
        EXPECT_EQ(serverSaysNew(), !c.clears);
        EXPECT_EQ(m_viewModel->isNew(), !c.clears);
        EXPECT_TRUE(m_platform->questions.isEmpty());
    }
}

TEST_F(ReadingProgress, TheLocalNewFlagFollowsWhatTheServerDid)
{
    m_settings->setClearNew(ClearNewMode::Web);
    openOn(5, 0);
    ASSERT_FALSE(HasFatalFailure());
    Tools::Fault refused;
    refused.status = 500;
    m_server->http().addFault("DELETE", QStringLiteral("/api/archives/{id}/isnew"), refused);
    // Attached after loading, so it counts just the changes made by saving. A refused request must
    // leave the flag set without a signal and tell the user through a notification.
    QSignalSpy isNew(m_viewModel.get(), &Shared::ViewModels::ArchivePageViewModel::isNewChanged);

    run(m_viewModel->saveReaderData(false));
    EXPECT_EQ(clearRequests(), 1);
    EXPECT_TRUE(m_viewModel->isNew());
    EXPECT_EQ(isNew.count(), 0);
    EXPECT_FALSE(m_notifications.received().isEmpty());

    // The next close tries again, and this time the server clears it.
    m_server->http().clearFaults();
    run(m_viewModel->saveReaderData(false));
    // The log was not cleared in between, so this is the total of both attempts.
    EXPECT_EQ(clearRequests(), 2);
    EXPECT_FALSE(m_viewModel->isNew());
    EXPECT_EQ(isNew.count(), 1);
    EXPECT_FALSE(serverSaysNew());
}

// saveReaderData takes whether the archive was new when opened and returns what is still to be
// remembered. The value comes back unchanged while a bookmark stands or the reminder is off, and
// is false once the reminder has been put, whatever the answer. Removal is asked first and only if
// the new flag is being cleared; an agreed removal leaves no bookmark, so the reminder can follow
// in the same save.
TEST_F(ReadingProgress, BookmarkQuestionsFollowTheSettingsAndTheAnswers)
{
    struct Case
    {
        const char *name;
        ClearNewMode mode; // Web clears on every close, Original does not on the first page of 30
        bool bookmarked;
        bool removeBookmark;
        bool reminder;
        BookmarkReminderMode reminderMode;
        bool wasNew;
        QList<IDialogResult> answers;
        QStringList asked;
        bool bookmarkedAfter;
        bool wasNewAfter;
    };
    const auto web = ClearNewMode::Web;
    const auto original = ClearNewMode::Original;
    const auto all = BookmarkReminderMode::All;
    const auto newOnly = BookmarkReminderMode::New;
    const auto yes = IDialogResult::Primary;
    const auto none = IDialogResult::None;
    const std::vector<Case> cases{
        {"removed, not offered again for an old archive", web, true, true, true, newOnly, false, {yes}, {removeTitle},
         false, false},
        {"removed, then offered again while it was new", web, true, true, true, newOnly, true, {yes, yes},
         {removeTitle, addTitle}, true, false},
        {"removal declined", web, true, true, true, all, true, {none}, {removeTitle}, true, true},
        {"no removal question when switched off", web, true, false, true, all, true, {}, {}, true, true},
        {"no removal question without clearing", original, true, true, true, all, true, {}, {}, true, true},
        {"an old archive is not offered in New mode", original, false, true, true, newOnly, false, {}, {}, false,
         false},
        {"a new archive is offered, declined", original, false, true, true, newOnly, true, {none}, {addTitle}, false,
         false},
        {"every archive is offered in All mode", original, false, true, true, all, false, {yes}, {addTitle}, true,
         false},
        {"reminder switched off", original, false, true, false, all, true, {}, {}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_settings->setClearNew(c.mode);
        m_settings->setRemoveBookmark(c.removeBookmark);
        m_settings->setBookmarkReminder(c.reminder);
        m_settings->setBookmarkReminderMode(c.reminderMode);
        // An earlier case may have left a bookmark, which the view model made by openOn would pick
        // up.
        m_settings->profile()->setBookmarks({});
        openOn(30, 0);
        if (HasFatalFailure())
            return;
        if (c.bookmarked)
            bookmark(12, 30);
        m_platform->questions.clear();
        m_platform->answers = c.answers;

        EXPECT_EQ(run(m_viewModel->saveReaderData(c.wasNew)), c.wasNewAfter);
        EXPECT_EQ(m_platform->questionTitles(), c.asked);
        EXPECT_EQ(m_viewModel->bookmarked(), c.bookmarkedAfter);
        EXPECT_EQ(m_settings->profile()->bookmarks().size(), c.bookmarkedAfter ? 1 : 0);
        // A bookmark kept or added takes the page reached.
        if (c.bookmarkedAfter) {
            // The bookmark was on page 12 and the reader is on page 0, so a kept bookmark also
            // moves backwards.
            EXPECT_EQ(m_viewModel->bookmarkProgress(), 0);
        }
        for (const RecordingPlatform::Question &question : m_platform->questions) {
            EXPECT_EQ(question.primary, QStringLiteral("Yes"));
            EXPECT_TRUE(question.secondary.isEmpty());
            EXPECT_EQ(question.close, QStringLiteral("No"));
            EXPECT_FALSE(question.content.isValid());
        }
    }
}

// The reader closes on index 9, which the bookmark stores as 9 and the server receives as 10. The
// bookmark follows with or without server tracking; the request is sent only with it.
TEST_F(ReadingProgress, ThePageReachedGoesToTheBookmarkAndToATrackingServer)
{
    for (const bool tracks : {true, false}) {
        SCOPED_TRACE(tracks);
        serverTracksProgress(tracks);
        openOn(20, 9);
        if (HasFatalFailure())
            return;
        bookmark(2, 20);
        run(m_viewModel->saveReaderData(false));
        EXPECT_EQ(m_viewModel->bookmarkProgress(), 9);
        EXPECT_EQ(m_settings->profile()->bookmarks().first()->page, 9);
        // Together with the next check this proves that a single update went out and that it was
        // the one for page 10.
        EXPECT_EQ(progressRequests(), tracks ? 1 : 0);
        EXPECT_EQ(requestsTo("PUT", QStringLiteral("/api/archives/") + m_id + QStringLiteral("/progress/10")),
                  tracks ? 1 : 0);
        // The server reports an archive never read as page 1.
        EXPECT_EQ(m_viewModel->archive().progress, tracks ? 10 : 1);
    }
}

TEST_F(ReadingProgress, TwoPageSpreadsCountTheirLastPage)
{
    // Spreads {0}, {1,2}, ..., {27,28}, {29}: closing on {27,28} is closing on page 28.
    openOn(30, 28, true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(m_viewModel->readerContent().has_value());
    // Makes sure a real pair is showing; a single page would pass the later checks without testing
    // which page of a pair counts.
    ASSERT_FALSE(m_viewModel->readerContent()->rightImage.isEmpty());
    bookmark(0, 30);
    run(m_viewModel->saveReaderData(false));
    EXPECT_EQ(m_viewModel->bookmarkProgress(), 28);
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/api/archives/") + m_id + QStringLiteral("/progress/29")), 1);
    // 29 - ceil(2.9) = 26 <= 28.
    EXPECT_EQ(clearRequests(), 1);
}

// Every setting is chosen so that a save with a spread would act: Web clears on any page, both
// questions are on and the answers are yes. Nothing may happen, since there is no page to save,
// whether no spread was picked or a later load of the page list failed.
TEST_F(ReadingProgress, LeavingWithoutASpreadShownTouchesNothing)
{
    m_settings->setClearNew(ClearNewMode::Web);
    m_settings->setRemoveBookmark(true);
    m_settings->setBookmarkReminder(true);
    m_settings->setBookmarkReminderMode(BookmarkReminderMode::All);
    m_platform->answers = {IDialogResult::Primary, IDialogResult::Primary};

    struct Case
    {
        const char *name;
        bool failedPageList;
    };
    for (const Case c : {Case{"no spread chosen", false}, Case{"page list failed after one was", true}}) {
        SCOPED_TRACE(c.name);
        openOn(10, c.failedPageList ? 4 : -1);
        if (HasFatalFailure())
            return;
        bookmark(2, 10);
        if (c.failedPageList) {
            Tools::Fault broken;
            broken.status = 500;
            m_server->http().addFault("GET", QStringLiteral("/api/archives/{id}/files"), broken);
            run(m_viewModel->loadImages(false));
            m_server->http().clearFaults();
            ASSERT_TRUE(m_viewModel->refreshOnErrorButton());
            // The failed page list request is in the log too and would spoil the check that saving
            // sends nothing.
            m_server->http().clearRequestLog();
        } else {
            ASSERT_FALSE(m_viewModel->readerContent().has_value());
        }

        // The remembered new state is handed back unspent, so a later close can still offer the
        // bookmark.
        EXPECT_TRUE(run(m_viewModel->saveReaderData(true)));
        EXPECT_TRUE(m_server->http().requestLog().isEmpty());
        EXPECT_TRUE(m_platform->questions.isEmpty());
        EXPECT_TRUE(m_viewModel->bookmarked());
        EXPECT_EQ(m_viewModel->bookmarkProgress(), 2);
        EXPECT_TRUE(m_viewModel->isNew());
    }
}

// Local pages count from 0 and server pages from 1, so local 4 and server 5 are the same page and
// raise no question. Local 4 against server 12 shows {5, 12, 20}: both pages from 1, then the
// total. Choice 1 takes the server's page and sets the bookmark to 12 - 1 = 11; choice 0 sends 4 +
// 1 = 5; -1 changes neither side.
TEST_F(ReadingProgress, AConflictLetsTheUserPickALocalOrTheServersPage)
{
    struct Case
    {
        const char *name;
        bool tracks;
        bool bookmarked;
        int local;
        int server;
        int choice;
        // Empty when the dialog must not open at all; the choice is then set but must have no
        // effect.
        std::optional<std::array<int, 3>> shown;
        int bookmarkAfter;
        int serverAfter;
    };
    const std::vector<Case> cases{
        {"same page", true, true, 4, 5, 1, std::nullopt, 4, 5},
        {"server's page taken", true, true, 4, 12, 1, std::array<int, 3>{5, 12, 20}, 11, 12},
        {"local page sent", true, true, 4, 12, 0, std::array<int, 3>{5, 12, 20}, 4, 5},
        {"no choice made", true, true, 4, 12, -1, std::array<int, 3>{5, 12, 20}, 4, 12},
        {"server keeps no progress", false, true, 4, 12, 1, std::nullopt, 4, 12},
        {"no bookmark", true, false, 0, 12, 1, std::nullopt, 0, 12},
        // The record shows page 1 of an archive never read on the server, which is no progress to offer.
        {"never read on the server", true, true, 4, 0, 1, std::nullopt, 4, 0},
        {"server on the first page", true, true, 4, 1, 1, std::array<int, 3>{5, 1, 20}, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serverTracksProgress(c.tracks);
        m_settings->profile()->setBookmarks({});
        openOn(20, 0, false, c.server);
        if (HasFatalFailure())
            return;
        if (c.bookmarked)
            bookmark(c.local, 20);
        m_conflict.shown.clear();
        m_conflict.choice = c.choice;

        run(m_viewModel->handleConflict());
        if (c.shown) {
            ASSERT_EQ(m_conflict.shown.size(), 1);
            EXPECT_EQ(m_conflict.shown.first(), *c.shown);
        } else {
            EXPECT_TRUE(m_conflict.shown.isEmpty());
        }
        EXPECT_EQ(m_viewModel->bookmarkProgress(), c.bookmarkAfter);
        EXPECT_EQ(m_server->library().archive(m_id)->progress, c.serverAfter);
        // The record reports an archive never read as page 1, so a server value of 0 is seen here
        // as 1.
        EXPECT_EQ(m_viewModel->archive().progress, std::max(c.serverAfter, 1));
    }
}

TEST_F(ReadingProgress, ALeaveWhileTheQuestionsOfAnotherAreOpenAsksNothing)
{
    m_settings->setBookmarkReminder(true);
    m_settings->setBookmarkReminderMode(BookmarkReminderMode::All);
    openOn(30, 0);
    ASSERT_FALSE(HasFatalFailure());
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_platform->hold = promise;

    // Started but not awaited: it runs up to its question and waits there on the held promise. The
    // second leave has to finish on its own meanwhile, without adding a question or waiting for
    // the first.
    QCoro::Task<> first = m_viewModel->leaveReader();
    ASSERT_EQ(m_platform->questions.size(), 1);
    run(m_viewModel->leaveReader());
    EXPECT_EQ(m_platform->questions.size(), 1);

    promise->finish();
    run(std::move(first));
    // Once the first is done the next leave asks again.
    run(m_viewModel->leaveReader());
    EXPECT_EQ(m_platform->questions.size(), 2);
}

TEST_F(ReadingProgress, AQuestionThatRaisesInALeaveCommandIsReportedAndTheNextLeaveAsksAgain)
{
    using Shared::Services::CrashReporter;
    QStringList reports;
    // The sink refers to a local list, so it must be taken off before the test ends. That is why
    // the loop breaks on a fatal failure instead of returning.
    CrashReporter::setSink([&reports](std::exception_ptr, const QString &where) { reports.append(where); });
    struct Case
    {
        const char *name;
        void (Shared::ViewModels::ArchivePageViewModel::*command)();
        QString reportedAs;
    };
    const std::vector<Case> cases{
        {"close", &Shared::ViewModels::ArchivePageViewModel::closeReaderCommand, QStringLiteral("closing the reader")},
        {"leave", &Shared::ViewModels::ArchivePageViewModel::leaveReaderCommand, QStringLiteral("leaving the reader")},
    };
    m_settings->setBookmarkReminder(true);
    m_settings->setBookmarkReminderMode(BookmarkReminderMode::All);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        openOn(30, 0);
        if (HasFatalFailure())
            break;
        m_platform->questions.clear();
        // Makes the lookup of the reminder's title raise, so the leave fails before a question is
        // recorded.
        m_platform->failingKey = QStringLiteral("Tabs/Archive/AddBookmark/Title");

        (m_viewModel.get()->*c.command)();
        // The commands return void, so there is no task to await and the failure can be seen only
        // through the sink.
        EXPECT_TRUE(spinUntil([&] { return !reports.isEmpty(); }));
        EXPECT_EQ(reports, QStringList{c.reportedAs});

        m_platform->failingKey.clear();
        run(m_viewModel->leaveReader());
        // Shows that the failed leave no longer counts as one in progress; if it did, this leave
        // would ask nothing, as it does while another one's question is open.
        EXPECT_EQ(m_platform->questionTitles(), QStringList{addTitle});
    }
    CrashReporter::setSink({});
}

// The bookmark is on index 4 and the record says page 1, which looks like a conflict although the
// server holds 0. Choice 1 would take the server's page and move the bookmark back to 0, so a
// bookmark still on 4 shows that the dialog was not used.
TEST_F(ReadingProgress, ABookmarkIsNotQuestionedByARecordWithoutServerProgress)
{
    serverTracksProgress(true);
    m_server->library().updateArchive(m_id, [](Tools::FakeArchive &a) { a.progress = 0; });
    // The record as the library list brings it, without the tab's own fetch.
    reload(true);
    bookmark(4, 20);
    const Archive unread = indexed(m_id);
    EXPECT_EQ(unread.progress, 1);
    m_viewModel = makeViewModel();
    m_viewModel->setArchive(unread);
    ASSERT_TRUE(m_viewModel->bookmarked());
    m_conflict.choice = 1;
    run(m_viewModel->handleConflict());
    EXPECT_TRUE(m_conflict.shown.isEmpty());
    EXPECT_EQ(m_viewModel->bookmarkProgress(), 4);
}

// Showing the reader is what records that the archive was new; loading it does not. The first
// close puts the reminder and uses that up, so a second leave without reopening stays silent in
// New mode. Closing also hides the reader, enables the controls and sets the count of pages turned
// back to 0.
TEST_F(ReadingProgress, TheTabRemembersANewArchiveUntilTheReminderAsked)
{
    m_settings->setBookmarkReminder(true);
    m_settings->setBookmarkReminderMode(BookmarkReminderMode::New);
    openOn(30, 0);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(m_viewModel->wasNew());

    m_viewModel->setShowReader(true);
    EXPECT_TRUE(m_viewModel->wasNew());
    m_viewModel->pagesAdvanced = 4;
    run(m_viewModel->closeReader());
    EXPECT_FALSE(m_viewModel->showReader());
    EXPECT_TRUE(m_viewModel->controlsEnabled());
    EXPECT_EQ(m_viewModel->pagesAdvanced, 0);
    EXPECT_EQ(m_platform->questionTitles(), QStringList{addTitle});
    EXPECT_FALSE(m_viewModel->wasNew());

    // Hidden again without reopening: asked already.
    run(m_viewModel->leaveReader());
    EXPECT_EQ(m_platform->questions.size(), 1);

    // Still new (nothing cleared it): reopening the reader asks once more.
    m_viewModel->setShowReader(true);
    run(m_viewModel->closeReader());
    EXPECT_EQ(m_platform->questions.size(), 2);
}

} // namespace
} // namespace Tavrel::Testing
