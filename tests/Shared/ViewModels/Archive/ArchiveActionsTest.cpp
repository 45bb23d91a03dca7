/*
 * Drives the archive page view model's actions and checks what they leave behind in its signals,
 * the profile, the fake server, the tab strip and the recording platform. Coroutines are finished
 * with run(); plain commands return before their work is done, so their effects are awaited with
 * spinUntil or waitForTab. Where nothing should happen, several tests flush the saves or process
 * events before they look. Tables of cases share one fixture, so their loops reset the recorded
 * state between cases.
 */
#include "Shared/Messages/DeleteArchiveMessage.h"
#include "Shared/Messages/Messenger.h"
#include "Shared/Services/CrashReporter.h"
#include "tests/Shared/Support/Tabs/ArchiveTab.h"
#include "tests/Shared/Support/Tabs/SearchResultsTab.h"
#include "tests/Shared/ViewModels/Archive/ArchiveActionsFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include <functional>
#include <optional>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::BookmarkedArchive;
using Shared::Models::IDialogResult;
using Shared::Models::Main::Archive;
using Shared::Models::Main::ArchiveTagsGroupTag;
using Shared::ViewModels::ArchivePageViewModel;

class ArchiveActions : public ArchiveActionsFixture
{
protected:
    // Read from the view model at each call, so it follows a later setArchive.
    [[nodiscard]] QString archiveId() const { return m_viewModel->archiveId(); }

    [[nodiscard]] qsizetype categoryRequests(const QByteArray &method) const
    {
        qsizetype count = 0;
        // The comparison gives 0 or 1, which is added to the count. The SET_ prefix limits it to
        // paths that name a category and leaves out other requests under /api/categories.
        for (const Tools::FakeRequest &request : m_server->http().requestLog())
            count += request.method == method && request.path.startsWith(QLatin1String("/api/categories/SET_"));
        return count;
    }

    // The profiles file as written once every requested save has run.
    QByteArray savedProfiles()
    {
        // Saving is deferred, so the file may be stale until the flush has run.
        run(m_settings->flushProfileSave());
        return fileBytes(m_settings->profilesPathLocation());
    }

    // The tab opened last, once the tabs service has put it in the strip.
    template<typename T>
    T *waitForTab(qsizetype before)
    {
        // The caller must take the count before it triggers the action, or a tab that opens at
        // once would be missed.
        EXPECT_TRUE(spinUntil([&] { return m_tabs->tabItems().size() > before; }));
        // The expectation above doesn't stop the function. Without this return, last() would give
        // an older tab or fail on an empty strip.
        if (m_tabs->tabItems().size() <= before)
            return nullptr;
        // Null when the new tab is of another type, which callers catch with ASSERT_NE.
        return dynamic_cast<T *>(m_tabs->tabItems().last().get());
    }
};

TEST_F(ArchiveActions, BookmarkingAddsToTheProfileAndTellsTheBookmarkCategory)
{
    // The category has to be linked before the bookmark is made, or there would be nothing on the
    // server to update.
    const QString category = useBookmarkCategory();
    QSignalSpy icon(m_viewModel.get(), &ArchivePageViewModel::iconChanged);
    QSignalSpy bookmarked(m_viewModel.get(), &ArchivePageViewModel::bookmarkedChanged);
    EXPECT_EQ(m_viewModel->icon(), QVariant(QStringLiteral("glyph-pictures")));

    m_viewModel->changeBookmarkCommand(true);
    EXPECT_TRUE(m_viewModel->bookmarked());
    EXPECT_EQ(m_viewModel->icon(), QVariant(QStringLiteral("glyph-favorite")));
    // The icon may be announced more than once, but the bookmark state has to change exactly once.
    EXPECT_GE(icon.count(), 1);
    EXPECT_EQ(bookmarked.count(), 1);
    ASSERT_EQ(m_settings->profile()->bookmarks().size(), 1);
    const auto stored = m_settings->profile()->bookmarks().first();
    // The profile and the view share one record, so the reader's progress lands in the profile.
    EXPECT_EQ(stored, m_viewModel->bookmarkedArchive());
    EXPECT_EQ(stored->archiveID, archiveId());
    EXPECT_EQ(stored->page, 0);
    EXPECT_EQ(stored->totalPages, m_viewModel->pages());
    // The server is told in the background, so membership is awaited, while the profile above is
    // already up to date when the command returns.
    EXPECT_TRUE(spinUntil([&] { return categoryMembers(category).contains(archiveId()); }));
    EXPECT_TRUE(savedProfiles().contains(archiveId().toUtf8()));

    // Asking again for what is already so changes nothing.
    m_viewModel->setBookmarked(true);
    EXPECT_EQ(bookmarked.count(), 1);
    EXPECT_EQ(m_settings->profile()->bookmarks().size(), 1);

    m_viewModel->changeBookmarkCommand(false);
    EXPECT_FALSE(m_viewModel->bookmarked());
    EXPECT_EQ(m_viewModel->icon(), QVariant(QStringLiteral("glyph-pictures")));
    EXPECT_TRUE(m_settings->profile()->bookmarks().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return !categoryMembers(category).contains(archiveId()); }));
    // The id has to be gone from the file as well, which shows that removing a bookmark also
    // requests a save.
    EXPECT_FALSE(savedProfiles().contains(archiveId().toUtf8()));
}

TEST_F(ArchiveActions, ABookmarkTheProfileHasIsReusedWithoutTellingTheServer)
{
    useBookmarkCategory();
    // Made by another tab meanwhile: this view model still shows none.
    auto other = std::make_shared<BookmarkedArchive>(archiveId(), 7, 30);
    // Puts the record into the profile directly, past the view model, which therefore doesn't know
    // of it yet.
    m_settings->profile()->setBookmarks({other});
    ASSERT_FALSE(m_viewModel->bookmarked());

    m_viewModel->setBookmarked(true);
    // Compares pointers: the view model has to adopt this very object, not make an equal one. Its
    // page 7 then shows up as the progress, where a fresh bookmark would start at 0.
    EXPECT_EQ(m_viewModel->bookmarkedArchive(), other);
    EXPECT_EQ(m_viewModel->bookmarkProgress(), 7);
    EXPECT_EQ(m_settings->profile()->bookmarks().size(), 1);
    run(m_settings->flushProfileSave());
    // A category is linked and the key is set, so a new bookmark would have sent a PUT. None is
    // sent because the profile already had the record.
    EXPECT_EQ(categoryRequests("PUT"), 0);
}

TEST_F(ArchiveActions, TheServerHearsOfBookmarksOnlyWithALinkAndTheKey)
{
    struct Case
    {
        bool link;
        bool withKey;
        bool told;
    };
    // The first case has both conditions; the other two drop one each, so either one missing is
    // enough to keep the server out of it.
    const std::vector<Case> cases{{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "link " << c.link << ", key " << c.withKey);
        // The log is shared by the cases, and the counts below are exact, so earlier requests have
        // to go.
        m_server->http().clearRequestLog();
        // Replaces the link that the case before may have left in the index.
        m_service->setBookmarkLink(QString());
        if (c.link)
            useBookmarkCategory();
        connectWithKey(c.withKey);
        auto viewModel = makeViewModel();
        viewModel->setArchive(indexed(firstArchiveId()));
        // Setting and then clearing leaves the profile without the bookmark, so the next case
        // starts from the same state. It also gives one PUT and one DELETE to count.
        viewModel->setBookmarked(true);
        viewModel->setBookmarked(false);
        run(m_settings->flushProfileSave());
        if (c.told) {
            EXPECT_TRUE(spinUntil([&] { return categoryRequests("PUT") == 1 && categoryRequests("DELETE") == 1; }));
        } else {
            EXPECT_EQ(categoryRequests("PUT") + categoryRequests("DELETE"), 0);
        }
    }
}

TEST_F(ArchiveActions, BookmarkProgressIsStoredOnlyWithABookmark)
{
    // Finishes saves left from the setup, so that a busy saver below could only come from
    // setBookmarkProgress.
    run(m_settings->flushProfileSave());
    QSignalSpy record(m_viewModel.get(), &ArchivePageViewModel::bookmarkedArchiveChanged);
    QSignalSpy progress(m_viewModel.get(), &ArchivePageViewModel::bookmarkProgressChanged);
    // Without a bookmark there is no record to hold the page: the value stays 0, no signal is sent
    // and no save is requested.
    m_viewModel->setBookmarkProgress(3);
    EXPECT_EQ(m_viewModel->bookmarkProgress(), 0);
    EXPECT_EQ(record.count(), 0);
    EXPECT_FALSE(m_settings->saveProfiles().isBusy());

    m_viewModel->setBookmarked(true);
    // Making the bookmark announces the record too. Clearing leaves just the signal from the
    // progress change to count.
    record.clear();
    m_viewModel->setBookmarkProgress(3);
    EXPECT_EQ(m_viewModel->bookmarkProgress(), 3);
    EXPECT_EQ(m_settings->profile()->bookmarks().first()->page, 3);
    EXPECT_EQ(m_settings->profile()->bookmarks().first()->totalPages, m_viewModel->pages());
    EXPECT_EQ(record.count(), 1);
    EXPECT_EQ(progress.count(), 1);
    // Matches the raw text, so it relies on the JSON being written without a space after the
    // colon.
    EXPECT_TRUE(savedProfiles().contains("\"page\":3"));
}

TEST_F(ArchiveActions, BookmarkProgressGoesIntoTheRecordTheProfileKeeps)
{
    m_viewModel->setBookmarked(true);
    // The library's bookmark sync puts a changed copy in the list; the tab looks again and still shows its own.
    auto copy = std::make_shared<BookmarkedArchive>(*m_viewModel->bookmarkedArchive());
    m_settings->profile()->setBookmarks({copy});
    m_viewModel->reloadBookmarkedObject();

    m_viewModel->setBookmarkProgress(6);
    // Had the page gone into the view model's old record, the copy would still hold 0 and the
    // progress would be missing from the saved file.
    EXPECT_EQ(copy->page, 6);
    EXPECT_EQ(m_viewModel->bookmarkProgress(), 6);
    EXPECT_TRUE(savedProfiles().contains("\"page\":6"));
}

TEST_F(ArchiveActions, ProgressIsKeptOnceTheServerTookIt)
{
    // The page count itself is the highest progress the server accepts, so this tests the upper
    // edge of the range.
    const int pageCount = m_server->library().archive(archiveId())->pageCount;
    run(m_viewModel->setProgress(pageCount));
    EXPECT_EQ(m_viewModel->archive().progress, pageCount);
    EXPECT_EQ(m_server->library().archive(archiveId())->progress, pageCount);

    // Beyond the last page the server refuses: the record keeps what it had and the user is told.
    m_notifications.clear();
    run(m_viewModel->setProgress(pageCount + 5));
    EXPECT_EQ(m_viewModel->archive().progress, pageCount);
    EXPECT_FALSE(m_notifications.received().isEmpty());
}

TEST_F(ArchiveActions, DownloadHandsThePayloadOverOrNothing)
{
    const auto payload = run(m_viewModel->downloadArchive());
    ASSERT_TRUE(payload.has_value());
    EXPECT_FALSE(payload->name.isEmpty());
    EXPECT_GT(payload->size(), 0);

    Tools::Fault broken;
    broken.status = 500;
    // The path is a template with {id}, so the fault isn't written for one particular archive. The
    // first download has to come before it is added.
    m_server->http().addFault("GET", QStringLiteral("/api/archives/{id}/download"), broken);
    // A failed request ends in an empty result and a message to the user, not in an exception that
    // reaches the caller.
    EXPECT_FALSE(run(m_viewModel->downloadArchive()).has_value());
    EXPECT_FALSE(m_notifications.received().isEmpty());
}

TEST_F(ArchiveActions, EditorAndCategoriesOpenForThisArchive)
{
    const qsizetype before = m_tabs->tabItems().size();
    m_viewModel->editCommand();
    auto *editor = waitForTab<ArchiveEditStandIn>(before);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->archive().arcid, archiveId());
    // Being in the strip and being selected are separate steps, so the selection gets its own
    // wait.
    EXPECT_TRUE(spinUntil([&] { return m_tabs->currentTab().get() == editor; }));

    run(m_viewModel->editCategories());
    ASSERT_EQ(m_platform->dialogs.size(), 1);
    EXPECT_EQ(m_platform->dialogs[0].kind, Shared::Models::Dialog::CategoryArchive);
    // The order matters: the dialog takes the id first and the title second.
    EXPECT_EQ(m_platform->dialogs[0].arguments, (QVariantList{archiveId(), m_viewModel->title()}));
}

TEST_F(ArchiveActions, DeleteAsksFirstAndDeletesOnlyOnYes)
{
    struct Case
    {
        IDialogResult answer;
        bool deleted;
    };
    // The confirming answer comes last, because it removes the archive that the earlier cases
    // need.
    const std::vector<Case> cases{
        {IDialogResult::None, false}, {IDialogResult::Secondary, false}, {IDialogResult::Primary, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.answer));
        m_platform->questions.clear();
        m_platform->answers = {c.answer};
        // Id and title are taken before the call, so the checks don't depend on what the view
        // model shows after a delete.
        const QString id = archiveId();
        const QString title = m_viewModel->title();
        run(m_viewModel->deleteArchive());

        ASSERT_EQ(m_platform->questions.size(), 1);
        const RecordingPlatform::Question &asked = m_platform->questions.first();
        EXPECT_EQ(asked.title, QStringLiteral("Delete ") + title);
        EXPECT_EQ(asked.primary, QStringLiteral("Yes"));
        // No second button is offered, yet a Secondary answer is still tried above and must not
        // delete.
        EXPECT_TRUE(asked.secondary.isEmpty());
        EXPECT_EQ(asked.close, QStringLiteral("No"));
        EXPECT_EQ(asked.content, QVariant(QStringLiteral("Are you sure you want to delete it?")));
        // Server and index have to agree: both keep the archive on a refusal and both lose it on
        // Primary.
        EXPECT_EQ(m_server->library().archive(id).has_value(), !c.deleted);
        EXPECT_EQ(m_service->getArchive(id).has_value(), !c.deleted);
    }
}

TEST_F(ArchiveActions, ATagOpensAnExactSearch)
{
    struct Case
    {
        QString nameSpace;
        QString fullTag;
        bool select;
        QString search;
    };
    // The server's search has no escape for a quote inside a quoted term; its one-character wildcard stands in.
    const std::vector<Case> cases{
        {QStringLiteral("artist"), QStringLiteral("artist:someone"), true, QStringLiteral("\"artist:someone\"$")},
        {QStringLiteral("other"), QStringLiteral("colour"), false, QStringLiteral("\"colour\"$")},
        {QStringLiteral("parody"), QStringLiteral("parody:say \"hi\", ok"), true,
         QStringLiteral("\"parody:say ?hi?, ok\"$")},
        {QStringLiteral("sources"), QStringLiteral("sources:a"), true, QStringLiteral("\"sources:a\"$")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fullTag.toStdString());
        // Clears the tab selected by the case before, so the check at the end sees just this
        // case's effect.
        m_tabs->setCurrentTab(nullptr);
        const qsizetype before = m_tabs->tabItems().size();
        ArchiveTagsGroupTag tag;
        tag.tagNamespace = c.nameSpace;
        tag.fullTag = c.fullTag;
        // For "artist:someone" this gives "someone". "colour" has no colon, so indexOf returns -1,
        // the start becomes 0 and the whole text is kept.
        tag.tag = c.fullTag.mid(c.fullTag.indexOf(QLatin1Char(':')) + 1);
        run(m_viewModel->tagClick(tag, c.select));
        auto *search = waitForTab<SearchResultsTab>(before);
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->search().query, c.search);
        // Lets a pending selection take effect first; otherwise a tab wrongly brought to the front
        // could go unnoticed when select is false.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_tabs->currentTab().get() == search, c.select);
    }
    EXPECT_TRUE(m_platform->questions.isEmpty());
}

TEST_F(ArchiveActions, ASourceTagOffersItsWebAddress)
{
    struct Case
    {
        QString nameSpace;
        QString tag;
        IDialogResult answer;
        std::optional<QString> offered; // none: not an address, nothing is asked
        bool launched;
        bool copied;
    };
    const std::vector<Case> cases{
        {QStringLiteral("source"), QStringLiteral("example.org/g/12"), IDialogResult::Primary,
         QStringLiteral("https://example.org/g/12"), true, false},
        {QStringLiteral("Source"), QStringLiteral("http://example.org/a b"), IDialogResult::Secondary, std::nullopt,
         false, false},
        {QStringLiteral("SOURCE"), QStringLiteral("http://example.org/x?y=1"), IDialogResult::Secondary,
         QStringLiteral("http://example.org/x?y=1"), false, true},
        {QStringLiteral("source"), QStringLiteral("https://example.org/"), IDialogResult::None,
         QStringLiteral("https://example.org/"), false, false},
        // Anything that is not a web address on a host does nothing at all.
        {QStringLiteral("source"), QStringLiteral("javascript:alert(1)"), IDialogResult::Primary, std::nullopt, false,
         false},
        {QStringLiteral("source"), QString(), IDialogResult::Primary, std::nullopt, false, false},
        {QStringLiteral("source"), QStringLiteral("https://"), IDialogResult::Primary, std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag.toStdString());
        m_platform->questions.clear();
        m_platform->launched.clear();
        m_platform->copied.clear();
        // Primary launches the address, Secondary copies it and None does neither. Refused
        // addresses mostly carry Primary, so a question asked by mistake would also lead to a
        // launch.
        m_platform->answers = {c.answer};
        const qsizetype tabsBefore = m_tabs->tabItems().size();
        ArchiveTagsGroupTag tag;
        tag.tagNamespace = c.nameSpace;
        tag.tag = c.tag;
        tag.fullTag = c.nameSpace + QLatin1Char(':') + c.tag;
        run(m_viewModel->tagClick(tag, true));

        // A source tag must not fall through to the tag search, whether or not its address is
        // usable.
        EXPECT_EQ(m_tabs->tabItems().size(), tabsBefore);
        if (!c.offered) {
            EXPECT_TRUE(m_platform->questions.isEmpty());
            continue;
        }
        ASSERT_EQ(m_platform->questions.size(), 1);
        const RecordingPlatform::Question &asked = m_platform->questions.first();
        EXPECT_EQ(asked.title, QStringLiteral("The app is trying to open..."));
        EXPECT_EQ(asked.primary, QStringLiteral("Open in browser"));
        EXPECT_EQ(asked.secondary, QStringLiteral("Copy to clipboard"));
        EXPECT_EQ(asked.close, QStringLiteral("Cancel"));
        EXPECT_EQ(asked.content, QVariant(*c.offered));
        // Whole lists are compared, so a second launch or a launch next to a copy would fail too.
        EXPECT_EQ(m_platform->launched, c.launched ? QList<QUrl>{QUrl(*c.offered)} : QList<QUrl>{});
        EXPECT_EQ(m_platform->copied, c.copied ? QStringList{*c.offered} : QStringList{});
    }
}

TEST_F(ArchiveActions, TagClickCommandTakesWhatTheTagListPasses)
{
    const qsizetype before = m_tabs->tabItems().size();
    // The arguments are namespace, tag, full tag and whether to select the new tab. The search is
    // built from the full tag.
    m_viewModel->tagClickCommand(QStringLiteral("female"), QStringLiteral("glasses"), QStringLiteral("female:glasses"),
                                 true);
    auto *search = waitForTab<SearchResultsTab>(before);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->search().query, QStringLiteral("\"female:glasses\"$"));
}

TEST_F(ArchiveActions, ACommandWhoseStepRaisesIsReportedAndDoesNothingElse)
{
    using Shared::Services::CrashReporter;
    QStringList reports;
    // The sink is shared by the whole process and captures a local by reference, so it has to be
    // removed before this test returns.
    CrashReporter::setSink([&reports](std::exception_ptr, const QString &where) { reports.append(where); });
    struct Case
    {
        const char *name;
        // Names the text whose lookup is made to fail. Both are dialog titles, so the command
        // breaks before its question can be asked.
        QString failingKey;
        std::function<void(ArchivePageViewModel &)> command;
        QString reportedAs;
    };
    const std::vector<Case> cases{
        {"delete", QStringLiteral("Dialogs/RemoveArchive/Title"), [](ArchivePageViewModel &vm) { vm.deleteCommand(); },
         QStringLiteral("deleting an archive")},
        {"source tag", QStringLiteral("Dialogs/OpenLink/Title"),
         [](ArchivePageViewModel &vm) {
             vm.tagClickCommand(QStringLiteral("source"), QStringLiteral("example.com"),
                                QStringLiteral("source:example.com"), true);
         },
         QStringLiteral("following a tag")},
    };
    // If the question were asked after all, this answer would carry the command through to the
    // delete or the launch, and the checks below would catch it.
    m_platform->questionAnswer = IDialogResult::Primary;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        m_platform->failingKey = c.failingKey;
        c.command(*m_viewModel);
        // The command returns nothing to wait on, so the report itself is the sign that it has
        // ended.
        EXPECT_TRUE(spinUntil([&] { return !reports.isEmpty(); }));
        EXPECT_EQ(reports, QStringList{c.reportedAs});
        EXPECT_TRUE(m_platform->questions.isEmpty());
        EXPECT_TRUE(m_platform->launched.isEmpty());
    }
    // Checked after both cases: the failed delete must not have reached the server.
    EXPECT_TRUE(m_server->library().archive(archiveId()).has_value());
    CrashReporter::setSink({});
}

TEST_F(ArchiveActions, OpenTabPutsTheArchiveOrItsTankoubonBehindTheCurrentTab)
{
    // The shown archive is the first one; the group passed along has to arrive at the tab
    // unchanged and in order.
    const QList<Archive> group{indexed(serverIds().at(0)), indexed(serverIds().at(1))};
    qsizetype before = m_tabs->tabItems().size();
    run(m_viewModel->openTab(group));
    auto *tab = waitForTab<ArchiveTab>(before);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->archive().arcid, archiveId());
    EXPECT_EQ(tab->group(), group);
    // Gives a queued selection the chance to happen before checking that the tab stayed in the
    // background.
    QCoreApplication::processEvents();
    EXPECT_NE(m_tabs->currentTab().get(), tab);

    ASSERT_FALSE(m_server->library().tankoubons().isEmpty());
    const Tools::FakeTankoubon fakeTank = m_server->library().tankoubons().first();
    Archive tank;
    tank.arcid = fakeTank.id;
    // The extension marks this record as a tankoubon, and arcid then carries the tankoubon's id.
    // The same openTab call takes the other path because of it.
    tank.extension = QStringLiteral("tank");
    m_viewModel->setArchive(tank);
    before = m_tabs->tabItems().size();
    run(m_viewModel->openTab({}));
    auto *tankTab = waitForTab<TankoubonStandIn>(before);
    ASSERT_NE(tankTab, nullptr);
    EXPECT_EQ(tankTab->tankoubon().id, fakeTank.id);
    // The record above had just an id and an extension, so the list of archives can only have come
    // from the server.
    EXPECT_EQ(tankTab->tankoubon().archives, fakeTank.archives);

    // A tankoubon the server no longer has opens nothing; the request told the user.
    m_server->library().removeTankoubon(fakeTank.id);
    m_notifications.clear();
    // Taken again, because the tankoubon tab opened above is already in the strip.
    before = m_tabs->tabItems().size();
    run(m_viewModel->openTab({}));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_tabs->tabItems().size(), before);
    EXPECT_FALSE(m_notifications.received().isEmpty());
}

TEST_F(ArchiveActions, ReloadFreshensTheShownRecordInPlace)
{
    QSignalSpy isNew(m_viewModel.get(), &ArchivePageViewModel::isNewChanged);
    // Changes the server's copy alone; the view model keeps showing the old record until
    // loadArchive fetches it.
    m_server->library().updateArchive(archiveId(), [](Tools::FakeArchive &a) {
        a.title = QStringLiteral("Retitled");
        // The rating isn't a field of its own here: it is read from the tag, where three stars
        // give 3.
        a.tags = QStringLiteral("artist:someone, rating:⭐⭐⭐");
        a.isNew = true;
    });
    run(m_viewModel->loadArchive());
    EXPECT_EQ(m_viewModel->title(), QStringLiteral("Retitled"));
    EXPECT_TRUE(m_viewModel->isNew());
    EXPECT_EQ(m_viewModel->archive().rating, 3);
    EXPECT_GE(isNew.count(), 1);
}

} // namespace
} // namespace Tavrel::Testing
