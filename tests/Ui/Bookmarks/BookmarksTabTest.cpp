/*
 * Drives the bookmarks tab inside the fixture's window: its list, the ways to rebuild it, opening
 * archives, the migration switch, export and import. The tests change the profile's bookmarks, ask
 * for a reload by showing the tab, pressing F5, the refresh button or reloadCommand(), and wait
 * with spinUntil, because a reload ends on a later turn of the event loop. File choices and the
 * confirmation are scripted: a test sets m_saveAnswer, m_openAnswer or
 * ScriptedGenericDialogPlatform::answer before it starts a flow and reads afterwards what was
 * asked. Every test ends by checking that no warnings were collected.
 */
#include "tests/Ui/Bookmarks/BookmarksTabFixture.h"

#include "Shared/Services/ControlFlags.h"
#include "Shared/ViewModels/BookmarksTabViewModel.h"
#include "Ui/Services/BookmarksFile.h"
#include "tests/Ui/Support/PermissionsBind.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace Tavrel::Testing {

using Shared::Messages::NotificationSeverity;
using Shared::Models::IDialogResult;
using Shared::Models::Pages;
using Shared::Models::PagesTransition;
using Shared::Models::Tab;

// Adds nothing to the fixture; GoogleTest takes the suite's name from this class.
class BookmarksTabTest : public BookmarksTabFixture
{
};

// Takes a single tab through opening, being asked for again, being shown again and F5. The steps
// lean on each other: each starts from the list the one before has left, so a step that is moved
// or dropped changes what the next one proves.
TEST_F(BookmarksTabTest, ShowsTheBookmarkedArchivesInBookmarkOrderAndRebuildsOnEachShow)
{
    auto *tab = openBookmarks();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->customTabId(), QStringLiteral("Bookmarks"));
    EXPECT_EQ(tab->header(), QStringLiteral("Bookmarks"));
    EXPECT_EQ(tab->iconGlyph(), 0xE728);
    const auto archives = m_server->library().archives();
    // The profile starts with archives[2] ahead of archives[0], so a list in the library's order
    // would fail here.
    ASSERT_TRUE(spinUntil([&] { return shownArchives(tab) == QStringList{archives[2].id, archives[0].id}; }))
        << shownArchives(tab).join(QLatin1Char(',')).toStdString();
    // The empty text is settled when the reload ends, a turn of the loop after its last archive is listed.
    ASSERT_TRUE(spinUntil([&] { return !tab->tabContent()->data()->reloading(); }));
    EXPECT_FALSE(isShown(QStringLiteral("BookmarksEmptyText")));
    // A filled list is not yet a drawn one. The grid may still be missing or without cards, hence
    // the null check and the repeated search.
    EXPECT_TRUE(spinUntil([&] {
        QQuickItem *grid = item(QStringLiteral("ArchivesGrid"));
        return grid && findItem(grid, QStringLiteral("FullArchive")) != nullptr;
    }));

    // Asked again, the open tab comes to the front.
    m_tabs->setCurrentIndex(0);
    m_tabs->openTab(Tab::Bookmarks, true, {});
    ASSERT_TRUE(spinUntil([&] { return m_tabs->currentTab().get() == tab; }));
    EXPECT_EQ(tabIds().count(QStringLiteral("Bookmarks")), 1);

    // Bookmarks taken away while the tab is behind show when it is shown again.
    ASSERT_TRUE(spinUntil([&] { return !tab->tabContent()->data()->reloading(); }));
    m_tabs->setCurrentIndex(0);
    // The view has to be really hidden before the bookmarks change. Otherwise the openTab call
    // below might not count as showing the tab again, and no rebuild would be tested.
    ASSERT_TRUE(spinUntil([&] { return !isShown(QStringLiteral("BookmarksView")); }));
    m_settings->profile()->setBookmarks({});
    m_tabs->openTab(Tab::Bookmarks, true, {});
    // Both conditions stand in one wait because the list empties before the empty text is settled
    // at the end of the reload.
    ASSERT_TRUE(spinUntil([&] { return shownArchives(tab).isEmpty() && isShown(QStringLiteral("BookmarksEmptyText")); }));

    // F5 rebuilds it in place.
    m_settings->profile()->setBookmarks(
        {std::make_shared<Shared::Models::BookmarkedArchive>(archives[1].id, 0, archives[1].pageCount)});
    QQuickItem *view = item(QStringLiteral("BookmarksView"));
    ASSERT_NE(view, nullptr);
    // A key press goes to the item with the focus, so the view must hold it before F5 is sent.
    view->forceActiveFocus();
    QTest::keyClick(window(), Qt::Key_F5);
    ASSERT_TRUE(spinUntil([&] { return shownArchives(tab) == QStringList{archives[1].id}; }));
    EXPECT_TRUE(spinUntil([&] { return !isShown(QStringLiteral("BookmarksEmptyText")); }));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// Two requests overlap here. The first reload starts with archives[2] and archives[0] in the
// profile, the second is asked for when it holds only archives[1]. The end state must be
// archives[1] alone: neither the older list nor a mix of the two is accepted.
TEST_F(BookmarksTabTest, ARebuildAskedForDuringAnotherEndsWithTheLatestBookmarks)
{
    auto *tab = openBookmarks();
    ASSERT_NE(tab, nullptr);
    const auto archives = m_server->library().archives();
    ASSERT_TRUE(spinUntil([&] { return !tab->tabContent()->data()->reloading() && shownArchives(tab).size() == 2; }));
    // A rebuild runs when the bookmarks change and another is asked for: the list ends with what the profile
    // holds at the last request.
    tab->tabContent()->reloadCommand();
    // Proves that the first reload is still under way. No event is processed between here and the
    // second request, so the two are sure to overlap.
    ASSERT_TRUE(tab->tabContent()->data()->reloading());
    m_settings->profile()->setBookmarks(
        {std::make_shared<Shared::Models::BookmarkedArchive>(archives[1].id, 0, archives[1].pageCount)});
    tab->tabContent()->reloadCommand();
    // The end of the reload is part of the condition: a list that is right for a moment, with a
    // reload still running, does not count.
    EXPECT_TRUE(spinUntil([&] {
        return !tab->tabContent()->data()->reloading() && shownArchives(tab) == QStringList{archives[1].id};
    })) << shownArchives(tab).join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// The select flag decides whether the opened archive comes to the front or stays behind the
// bookmarks tab; both ways are tried, and then a row beyond the list.
TEST_F(BookmarksTabTest, AClickOnACardOpensItsArchive)
{
    auto *tab = openBookmarks();
    ASSERT_NE(tab, nullptr);
    const auto archives = m_server->library().archives();
    ASSERT_TRUE(spinUntil([&] { return shownArchives(tab).size() == 2; }));
    // The row counts in bookmark order and not in library order: row 1 is archives[0] and row 0 is
    // archives[2].
    struct Case
    {
        int row;
        bool select;
        QString archive;
    };
    const QList<Case> cases{{1, false, archives[0].id}, {0, true, archives[2].id}};
    for (const Case &c : cases) {
        // Each case starts with the bookmarks tab in front. Without this the check of the current
        // tab after the click would depend on the case before.
        m_tabs->openTab(Tab::Bookmarks, true, {});
        ASSERT_TRUE(spinUntil([&] { return m_tabs->currentTab().get() == tab; }));
        tab->tabContent()->itemClick(c.row, c.select);
        std::shared_ptr<Shared::Services::ICustomTab> opened;
        // The tab's id only has to contain the archive's id. When the tab is to be selected, the
        // wait also covers its coming to the front, which may follow its opening; when not,
        // finding it is enough.
        ASSERT_TRUE(spinUntil([&] {
            for (const auto &open : m_tabs->tabItems()) {
                if (open->customTabId().contains(c.archive))
                    opened = open;
            }
            return opened != nullptr && (!c.select || m_tabs->currentTab() == opened);
        })) << tabIds().join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(m_tabs->currentTab() == opened, c.select);
    }
    // A row that is not there opens nothing.
    const QStringList before = tabIds();
    // Only rows 0 and 1 exist, so 7 lies past the end. The short wait after it lets queued events
    // run, so that a tab opened late would still be seen.
    tab->tabContent()->itemClick(7, true);
    QTest::qWait(0);
    EXPECT_EQ(tabIds(), before);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// Migration is possible while the bookmarks are not synchronized. The test turns synchronization
// on and off again and follows the menu entry both ways, in the content's property and in the QML
// object bound to it.
TEST_F(BookmarksTabTest, TheMigrationIsOfferedOnlyWhereItCanRun)
{
    auto *tab = openBookmarks();
    ASSERT_NE(tab, nullptr);
    auto *content = tab->tabContent();
    EXPECT_TRUE(content->migrateVisible());
    EXPECT_TRUE(content->migrateEnabled());
    QObject *migrate = findObject(window(), QStringLiteral("BookmarksMigrate"));
    ASSERT_NE(migrate, nullptr);
    EXPECT_TRUE(migrate->property("enabled").toBool());

    // The spy has to exist before the setting changes, as it records only signals sent after its
    // construction.
    QSignalSpy enabledChanged(content, &Ui::Views::Tabs::Content::Bookmarks::migrateEnabledChanged);
    m_settings->profile()->setSynchronizeBookmarks(true);
    EXPECT_FALSE(enabledChanged.isEmpty());
    EXPECT_FALSE(content->migrateEnabled());
    // Read without a wait: the entry must follow within the setter's call, which works only if the
    // change signal is sent.
    EXPECT_FALSE(migrate->property("enabled").toBool());
    m_settings->profile()->setSynchronizeBookmarks(false);
    EXPECT_TRUE(migrate->property("enabled").toBool());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// Covers the control that the page shows in the tab strip for the current tab. Its buttons and
// menu entries are worked by calling their signals by name, so no pointer position matters;
// invokeMethod returns false if a name does not exist, which fails the test.
TEST_F(BookmarksTabTest, TheStripControlRefreshesAndItsMenuStartsTheFlows)
{
    auto *tab = openBookmarks();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(spinUntil([&] { return page()->currentTabControl() != nullptr; }));
    auto *control = qobject_cast<QQuickItem *>(page()->currentTabControl());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->objectName(), QStringLiteral("BookmarksStripControl"));
    // The first reload must be over with both archives shown. The empty list awaited below can
    // then come only from the refresh button.
    ASSERT_TRUE(spinUntil([&] { return shownArchives(tab).size() == 2 && !tab->tabContent()->data()->reloading(); }));

    // The refresh button rebuilds the list from the profile.
    m_settings->profile()->setBookmarks({});
    QQuickItem *refresh = findItem(control, QStringLiteral("BookmarksRefreshButton"));
    ASSERT_NE(refresh, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(refresh, "clicked"));
    ASSERT_TRUE(spinUntil([&] { return shownArchives(tab).isEmpty(); }));

    // The menu opens under its button; its entries start the export and the import.
    QQuickItem *menuButton = findItem(control, QStringLiteral("BookmarksMenuButton"));
    ASSERT_NE(menuButton, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(menuButton, "clicked"));
    QObject *menu = findObject(menuButton, QStringLiteral("BookmarksMenu"));
    ASSERT_NE(menu, nullptr);
    // Opening can take several turns of the loop, so the menu's own "opened" property is awaited
    // before its entries are used.
    ASSERT_TRUE(spinUntil([&] { return menu->property("opened").toBool(); }));
    for (const char *entry : {"BookmarksMigrate", "BookmarksExport", "BookmarksImport"})
        EXPECT_NE(findObject(menu, QString::fromLatin1(entry)), nullptr) << entry;
    // Empty answers stand for a cancelled file choice. Both flows thus stop right after asking,
    // which is all that is checked here, and leave no notification behind.
    m_saveAnswer.clear();
    m_openAnswer.clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(findObject(menu, QStringLiteral("BookmarksExport")), "triggered"));
    ASSERT_TRUE(spinUntil([&] { return m_saveAsked.size() == 1; }));
    ASSERT_TRUE(QMetaObject::invokeMethod(findObject(menu, QStringLiteral("BookmarksImport")), "triggered"));
    ASSERT_TRUE(spinUntil([&] { return m_openAsked.size() == 1; }));
    EXPECT_TRUE(m_notifications.isEmpty());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// Follows an export from the suggested file name to the written bytes and the notification,
// including their order: the file has to be complete before success is announced.
TEST_F(BookmarksTabTest, ExportWritesTheFileThenSaysSo)
{
    auto *tab = openBookmarks();
    ASSERT_NE(tab, nullptr);
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/export-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    m_saveAnswer = folder.filePath(QStringLiteral("chosen.json"));
    // Names the file whose existence and bytes the fixture notes when a notification arrives, so
    // it must be set before the export runs.
    m_watchedFile = m_saveAnswer;
    // A slash cannot be part of a file name. The suggestion below drops it: "My/Server" becomes
    // "bookmarks MyServer".
    m_settings->profile()->setName(QStringLiteral("My/Server"));
    const auto archives = m_server->library().archives();

    runTask(tab->tabContent()->exportBookmarks());

    ASSERT_EQ(m_saveAsked.size(), 1);
    EXPECT_EQ(m_saveAsked[0].suggestedName, QStringLiteral("bookmarks MyServer"));
    EXPECT_EQ(m_saveAsked[0].defaultExtension, QStringLiteral("json"));
    EXPECT_EQ(m_saveAsked[0].startFolder, QStandardPaths::DocumentsLocation);
    // Compared byte for byte, so the key order, the absence of spaces and the bookmark order all
    // count. Each chained arg() fills the lowest marker left, %1 to %4 in turn.
    const QByteArray expected = QStringLiteral(R"([{"archiveID":"%1","page":1,"totalPages":%2},{"archiveID":"%3","page":0,"totalPages":%4}])")
                                    .arg(archives[2].id)
                                    .arg(archives[2].pageCount)
                                    .arg(archives[0].id)
                                    .arg(archives[0].pageCount)
                                    .toUtf8();
    QFile file(m_saveAnswer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);
    ASSERT_EQ(m_notifications.size(), 1);
    const SeenNotification &seen = m_notifications[0];
    EXPECT_EQ(seen.notification.title, QStringLiteral("Export completed successfully"));
    EXPECT_EQ(seen.notification.content, QStringLiteral("Saved to ") + m_saveAnswer);
    EXPECT_EQ(seen.notification.duration, 8000);
    EXPECT_EQ(seen.notification.severity, NotificationSeverity::Informational);
    // The notification came once the file was whole.
    EXPECT_TRUE(seen.fileExisted);
    // These bytes were taken at the time of the notification, unlike the file read above after the
    // whole task. A success announced halfway through the writing would show here.
    EXPECT_EQ(seen.fileBytes, expected);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// Runs two exports in the same folder: one whose file choice is cancelled, which must stay silent,
// and one that cannot write, which must report an error. Neither may leave a file behind.
TEST_F(BookmarksTabTest, ACancelledOrFailedExportClaimsNoSuccess)
{
    auto *tab = openBookmarks();
    ASSERT_NE(tab, nullptr);
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/export-XXXXXX"));
    ASSERT_TRUE(folder.isValid());

    m_saveAnswer.clear();
    runTask(tab->tabContent()->exportBookmarks());
    EXPECT_EQ(m_saveAsked.size(), 1);
    EXPECT_TRUE(m_notifications.isEmpty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    m_saveAnswer = folder.filePath(QStringLiteral("refused.json"));
    // Without the owner's write permission no file can be created in the folder, while it can
    // still be listed and entered.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        // The block limits the bind to the export that has to fail; it is gone before the
        // permissions are given back.
        PermissionsBind bind;
        ASSERT_TRUE(bind.active());
        runTask(tab->tabContent()->exportBookmarks());
    }
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    // One in total: the cancelled export added none, and the failed one reports its error without
    // a success beside it.
    ASSERT_EQ(m_notifications.size(), 1);
    EXPECT_EQ(m_notifications[0].notification.severity, NotificationSeverity::Error);
    EXPECT_EQ(m_notifications[0].notification.title, QStringLiteral("An error occurred while exporting bookmarks"));
    // The first letter is left out so that "Permission" and "permission" both match.
    EXPECT_TRUE(m_notifications[0].notification.content.contains(QStringLiteral("ermission")))
        << m_notifications[0].notification.content.toStdString();
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// Runs the import through each way it can end without importing. The profile's bookmarks, the open
// tabs and the current page must be the same after every case.
TEST_F(BookmarksTabTest, AnImportThatIsCancelledOrRefusedChangesNothing)
{
    auto *tab = openBookmarks();
    ASSERT_NE(tab, nullptr);
    const QStringList bookmarks = profileBookmarks();
    const QStringList tabs = tabIds();
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/import-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    // Writes a file for a case and returns its full path. The QFile closes at the end of the
    // lambda, so the bytes are on disk before an import reads them. EXPECT is used because ASSERT
    // cannot leave a function that returns a value.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };

    struct Case
    {
        const char *what;
        QString chosen;
        IDialogResult answer;
        bool asked;   // the confirmation was shown
        bool refused; // the import error was shown
    };
    // The refused files fail at different depths: missing, not JSON, JSON whose root is no array,
    // and an array whose elements are no objects. Their answer is Primary on purpose: if the
    // confirmation were wrongly shown, it would be accepted and the bookmarks would change.
    const QList<Case> cases{
        {"no file chosen", QString(), IDialogResult::Primary, false, false},
        {"a file that is not there", folder.filePath(QStringLiteral("absent.json")), IDialogResult::Primary, false, true},
        {"not JSON", write(QStringLiteral("text.json"), QByteArrayLiteral("bookmarks")), IDialogResult::Primary, false, true},
        {"an object", write(QStringLiteral("object.json"), QByteArrayLiteral(R"({"archiveID":"x"})")),
         IDialogResult::Primary, false, true},
        {"null", write(QStringLiteral("null.json"), QByteArrayLiteral("null")), IDialogResult::Primary, false, true},
        {"wrong elements", write(QStringLiteral("numbers.json"), QByteArrayLiteral("[1,2]")), IDialogResult::Primary,
         false, true},
        {"the confirmation answered Cancel",
         write(QStringLiteral("good.json"), QByteArrayLiteral(R"([{"archiveID":"x","page":1,"totalPages":2}])")),
         IDialogResult::None, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The scripted dialog's state is static and shared, so it is cleared for each case;
        // entries left from an earlier one would be counted again.
        m_notifications.clear();
        ScriptedGenericDialogPlatform::asked.clear();
        ScriptedGenericDialogPlatform::pages.clear();
        ScriptedGenericDialogPlatform::answer = c.answer;
        m_openAnswer = c.chosen;

        runTask(tab->tabContent()->importBookmarks());

        // A refused file must never reach the confirmation: the content is checked before the user
        // is asked, so only the last case is asked.
        EXPECT_EQ(ScriptedGenericDialogPlatform::asked.isEmpty(), !c.asked);
        if (c.refused) {
            ASSERT_EQ(m_notifications.size(), 1);
            EXPECT_EQ(m_notifications[0].notification.title, QStringLiteral("An error occurred while importing bookmarks"));
            EXPECT_FALSE(m_notifications[0].notification.content.isEmpty());
            EXPECT_EQ(m_notifications[0].notification.duration, 0);
            EXPECT_EQ(m_notifications[0].notification.severity, NotificationSeverity::Error);
        } else {
            EXPECT_TRUE(m_notifications.isEmpty());
        }
        EXPECT_EQ(profileBookmarks(), bookmarks);
        EXPECT_EQ(tabIds(), tabs);
        EXPECT_TRUE(ScriptedGenericDialogPlatform::pages.isEmpty());
    }
    // The choices asked for pile up over the cases; the first one is enough to check the folder
    // and the filter.
    ASSERT_FALSE(m_openAsked.isEmpty());
    EXPECT_EQ(m_openAsked[0].startFolder, QStandardPaths::DocumentsLocation);
    EXPECT_EQ(m_openAsked[0].nameFilters, QStringList{QStringLiteral("json (*.json)")});
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// Follows a confirmed import to its end: the question, the new bookmarks, the closed tabs, the
// loading page and the saved profiles file.
TEST_F(BookmarksTabTest, AConfirmedImportReplacesTheBookmarksClosesEveryTabAndConnectsAgain)
{
    auto *tab = openBookmarks();
    ASSERT_NE(tab, nullptr);
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/import-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const auto archives = m_server->library().archives();
    // What an export of another profile wrote, with a double and an entry without an id.
    const QByteArray json = QStringLiteral(R"([{"archiveID":"%1","page":2,"totalPages":9},{"page":4},)"
                                           R"({"archiveID":"%2","page":"1","totalPages":"3"},{"archiveID":"%1","page":7}])")
                                .arg(archives[1].id, archives[0].id)
                                .toUtf8();
    // Of the four entries above two survive. The one without an id is dropped, the second entry
    // for archives[1] loses to the first, so page 2 stays and not 7, and numbers written as text,
    // "1" and "3", are read as numbers.
    QFile file(folder.filePath(QStringLiteral("bookmarks other.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    file.close();
    m_openAnswer = file.fileName();
    ScriptedGenericDialogPlatform::answer = IDialogResult::Primary;
    ScriptedGenericDialogPlatform::asked.clear();
    ScriptedGenericDialogPlatform::pages.clear();
    // The import closes the tab it is called on. A QPointer turns null when its object is
    // destroyed, so it can still be asked afterwards, which a plain pointer could not.
    QPointer<Ui::Views::Tabs::Content::Bookmarks> content = tab->tabContent();
    // The server goes away, so that the loading page stays in view after the import: its reconnection is the
    // loading page's own business.
    m_server->stop();

    runTask(content->importBookmarks());

    ASSERT_EQ(ScriptedGenericDialogPlatform::asked.size(), 1);
    const auto &asked = ScriptedGenericDialogPlatform::asked[0];
    EXPECT_EQ(asked.title, QStringLiteral("Import Bookmarks"));
    EXPECT_EQ(asked.primary, QStringLiteral("Import and reload"));
    EXPECT_TRUE(asked.secondary.isEmpty());
    EXPECT_EQ(asked.close, QStringLiteral("Cancel"));
    EXPECT_EQ(asked.content,
              QStringLiteral("Current bookmarks will be replaced, do you want to continue?\nThe app will reload."));
    // Written as id:page/total, in the file's order. The old bookmarks are gone, so the import
    // replaces and does not merge.
    EXPECT_EQ(profileBookmarks(), (QStringList{QStringLiteral("%1:2/9").arg(archives[1].id),
                                               QStringLiteral("%1:1/3").arg(archives[0].id)}));
    ASSERT_FALSE(ScriptedGenericDialogPlatform::pages.isEmpty());
    EXPECT_EQ(ScriptedGenericDialogPlatform::pages[0], std::make_pair(Pages::Loading, PagesTransition::DrillIn));
    // Every tab went, the bookmarks tab with its content.
    EXPECT_FALSE(tabIds().contains(QStringLiteral("Bookmarks"))) << tabIds().join(QLatin1Char(',')).toStdString();
    // Disposed at least: the tab service may still hold it as the last current tab.
    EXPECT_TRUE(content.isNull() || tab->isDisposed());
    EXPECT_TRUE(spinUntil([&] { return m_harness->currentPageName() == QStringLiteral("LoadingPage"); }))
        << m_harness->currentPageName().toStdString();
    // The profiles file holds the new list once the save has run.
    runTask(m_settings->flushProfileSave());
    // Read from the disk and not from the service. A file that cannot be opened gives empty bytes,
    // and the first check below then fails.
    const QByteArray saved = [] {
        QFile profiles(Shared::Services::Service::resolve<Shared::Services::SettingsService>()->profilesPathLocation());
        return profiles.open(QIODevice::ReadOnly) ? profiles.readAll() : QByteArray();
    }();
    EXPECT_TRUE(saved.contains(archives[1].id.toUtf8()));
    // archives[2] was bookmarked before and is not in the imported file, so its id would show that
    // the old list had been saved.
    EXPECT_FALSE(saved.contains(archives[2].id.toUtf8()));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace Tavrel::Testing
