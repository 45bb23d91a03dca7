#include "Shared/Models/ArchiveTabState.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/SearchTabState.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/CrashReporter.h"
#include "Shared/Services/FileAccessError.h"
#include "Shared/Services/SessionService.h"
#include "Shared/Services/StubDispatcherService.h"
#include "Shared/Services/StubFilesService.h"
#include "Shared/Services/StubSettingsStorageService.h"
#include "Shared/Services/TabsService.h"
#include "Ui/Services/FilesService.h"
#include "tests/Shared/Providers/ProvidersFixture.h"
#include "tests/Shared/Support/Tabs/StandInTabs.h"
#include "tests/Support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;
using Tavrel::Shared::Messages::NotificationSeverity;

namespace {

// An archive id the library has never had (a deleted archive, as far as the session can tell).
const QString goneId = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

// The session files of real profiles, in the test's own XDG tree, with the stand-ins for the desktop's tabs and
// an archive index loaded from the fake server.
class SessionServiceTest : public ProvidersFixture
{
protected:
    void SetUp() override
    {
        ProvidersFixture::SetUp();
        if (HasFatalFailure())
            return;
        StandInTab::journal().clear();
        // Records where each report came from, so that tests can count them. The sink is global
        // and captures this fixture, and TearDown() has to take it out again.
        CrashReporter::setSink([this](std::exception_ptr, const QString &where) { crashReports.append(where); });
        mapStandInTabs(*tabs);
        archives = std::make_shared<ArchivesService>(files, std::make_shared<StubSettingsStorageService>(), m_settings,
                                                     tabs, m_api);
        run(archives->reloadArchives(true));
        // Restoring looks archives up in this index. If it is incomplete, the fatal failure keeps
        // the test body from running with a null session.
        ASSERT_EQ(archives->archives()->size(), m_server->library().archives().size()) << "the index did not load";
        session = std::make_shared<SessionService>(files, tabs, m_settings, archives);
        // Remembered apart from the profile, because one test changes the profile's UID and
        // sessionFile() must still name the first one's file.
        uid = m_settings->profile()->uid();
    }

    void TearDown() override
    {
        // A report after this fixture is gone would otherwise append to a destroyed list.
        CrashReporter::setSink({});
        ProvidersFixture::TearDown();
    }

    // Dereferences the result unchecked, so the index must be one of the fake library's archives.
    [[nodiscard]] Main::Archive archive(int index) const { return *archives->getArchive(archiveId(index)); }
    [[nodiscard]] QString archiveId(int index) const { return m_server->library().archives().at(index).id; }

    // sessionPath() has no value for a UID that is no UUID. The dereference holds because uid
    // comes from the fixture's own profile.
    [[nodiscard]] QString sessionFile() const { return *session->sessionPath(uid); }
    [[nodiscard]] QString oldFile() const { return sessionFile() + QStringLiteral(".old"); }

    [[nodiscard]] QStringList tabIds() const
    {
        QStringList ids;
        for (const auto &tab : tabs->tabItems())
            ids.append(tab->customTabId());
        return ids;
    }

    // Tab openings run to their append before openTab() returns on this thread.
    void openArchive(int index, const QList<int> &group = {})
    {
        QList<Main::Archive> neighbours;
        for (int i : group)
            neighbours.append(archive(i));
        archives->openTab(archive(index), false, neighbours);
    }
    void openSearch(const SearchState &search)
    {
        tabs->openTab(Tab::SearchResults, false, {QVariant::fromValue(search)});
    }

    // Replaces all open tabs and then saves to the end, so the file describes just what the
    // callback opened. Two calls in a row leave the first set in the old copy and the second in
    // the session file.
    void saveWithTabs(const std::function<void()> &open)
    {
        tabs->closeAllTabs();
        open();
        run(session->suspend());
    }

    [[nodiscard]] std::optional<AppState> load() { return run(session->loadSession()); }

    std::shared_ptr<Tavrel::Ui::Services::FilesService> files = std::make_shared<Tavrel::Ui::Services::FilesService>();
    std::shared_ptr<TabsService> tabs = std::make_shared<TabsService>(std::make_shared<StubDispatcherService>());
    std::shared_ptr<ArchivesService> archives;
    std::shared_ptr<SessionService> session;
    QString uid;
    QStringList crashReports;
};

SearchState someSearch()
{
    // The two flags differ, so a save or a restore that swapped them would not match searchJson or
    // this state.
    return SearchState(QStringLiteral("artist:mori"), 3, true, false, QStringLiteral("title"), Order::Descending,
                       QStringLiteral("SET_1700000000"));
}

// someSearch() as its tab saves it.
const QString searchJson = QStringLiteral(R"({"$type":2,"search":{"query":"artist:mori","page":3,"new":true,)"
                                          R"("untagged":false,"sortBy":"title","orderBy":"Descending",)"
                                          R"("category":"SET_1700000000"},"tab":"SearchResults"})");

TEST_F(SessionServiceTest, TheSessionFolderIsMadeAtOnceAndNothingIsSavedWithoutAProfile)
{
    EXPECT_EQ(session->sessionFolder(), files->roamingFolder() + QStringLiteral("/Session"));
    EXPECT_TRUE(QFileInfo(session->sessionFolder()).isDir());

    const auto current = m_settings->profile();
    m_settings->setProfile(nullptr);
    // With a tab open there is something to save, so the empty folder below is due to the missing
    // profile alone.
    openArchive(0);
    run(session->suspend());
    EXPECT_TRUE(QDir(session->sessionFolder()).isEmpty());
    EXPECT_FALSE(load().has_value());
    EXPECT_FALSE(run(session->hasValidTabs()));

    // A folder removed while the program runs is made again by the next save.
    m_settings->setProfile(current);
    ASSERT_TRUE(QDir(session->sessionFolder()).removeRecursively());
    run(session->suspend());
    EXPECT_TRUE(QFileInfo::exists(sessionFile()));
}

TEST_F(SessionServiceTest, TheFirstSaveWritesTheSessionAndTheSecondKeepsTheFirstAsTheOldCopy)
{
    saveWithTabs([&] {
        tabs->openTab(Tab::Archives, false);
        // Archive 1 is opened with archives 0 and 2 as its neighbours, which the saved text lists
        // under "next" in that order.
        openArchive(1, {0, 2});
        openSearch(someSearch());
    });
    const QByteArray first = readBytes(sessionFile());
    EXPECT_FALSE(QFileInfo::exists(oldFile()));
    // The whole text is compared, so the order of keys and the written nulls are part of what is
    // checked. Placeholders 1 and 2 are the neighbours, 3 the archive itself and 4 the search tab;
    // arg() with several strings fills them in one pass and leaves any percent sign in the search
    // text alone.
    EXPECT_EQ(QString::fromUtf8(first),
              QString::fromLatin1(R"({"tabs":[{"tab":"Archives"},)"
                                  R"({"$type":1,"page":null,"wasOpen":false,"next":["%1","%2"],"id":"%3",)"
                                  R"("tab":"Archive"},%4]})")
                  .arg(archiveId(0), archiveId(2), archiveId(1), searchJson));

    // The second save must move the first session to the old copy byte for byte and put only the
    // new tab in the session file.
    saveWithTabs([&] { tabs->openTab(Tab::Bookmarks, false); });
    EXPECT_EQ(readBytes(oldFile()), first);
    EXPECT_EQ(readBytes(sessionFile()), QByteArray(R"({"tabs":[{"tab":"Bookmarks"}]})"));
    EXPECT_TRUE(crashReports.isEmpty());
}

TEST_F(SessionServiceTest, LibraryAndBookmarksTabsAloneAreNothingToRestore)
{
    saveWithTabs([&] {
        tabs->openTab(Tab::Archives, false);
        tabs->openTab(Tab::Bookmarks, false);
        tabs->openTab(Tab::Settings, false);
    });
    // All three tabs are in the file, the settings tab among them, yet none of them counts as
    // something to restore. The check on the size shows that the answer below is not due to an
    // empty session.
    ASSERT_EQ(load()->tabs.size(), 3);
    EXPECT_FALSE(run(session->hasValidTabs()));

    tabs->closeAllTabs();
    run(session->restore());
    EXPECT_TRUE(tabs->tabItems().isEmpty());
}

TEST_F(SessionServiceTest, ARestoreAppendsTheSavedTabsInOrderSkipsDeletedArchivesAndSelectsNone)
{
    // Six entries: the library, a deleted archive, archive 3, a search, a null and archive 0. The
    // library and archive 0 are opened before the restore, and the deleted archive and the null
    // lead to no tab. That leaves archive 3 and the search, appended to the two open tabs, which
    // makes four.
    writeText(sessionFile(), QString::fromLatin1(R"({"tabs":[{"tab":"Archives"},{"$type":1,"id":"%1","tab":"Archive"},)"
                                                 R"({"$type":1,"page":4,"wasOpen":true,"next":["%2"],"id":"%3",)"
                                                 R"("tab":"Archive"},%4,null,{"$type":1,"id":"%5","tab":"Archive"}]})")
                                 .arg(goneId, archiveId(2), archiveId(3), searchJson, archiveId(0)));

    // The library tab is open, and one archive of the session came back at start (from the bookmarks).
    tabs->openTab(Tab::Archives, true);
    openArchive(0);
    // Remembered so that the test can tell whether the restore moved the selection to a tab it
    // added.
    const auto current = tabs->currentTab();
    EXPECT_TRUE(run(session->hasValidTabs()));
    run(session->restore());

    const QStringList ids = tabIds();
    ASSERT_EQ(ids.size(), 4) << ids.join(u' ').toStdString();
    EXPECT_EQ(ids.mid(0, 3), (QStringList{QStringLiteral("Archives"), QStringLiteral("Archive_") + archiveId(0),
                                          QStringLiteral("Archive_") + archiveId(3)}));
    EXPECT_TRUE(ids[3].startsWith(QStringLiteral("Search_")));
    EXPECT_EQ(tabs->currentTab(), current);

    const auto *restoredArchive = dynamic_cast<ArchiveTab *>(tabs->tabItems()[2].get());
    // A failed cast and a tab without restored state both end the test here, before either pointer
    // is used.
    ASSERT_TRUE(restoredArchive && restoredArchive->restored());
    EXPECT_EQ(restoredArchive->archive().arcid, archiveId(3));
    EXPECT_EQ(restoredArchive->restored()->page, 4);
    EXPECT_TRUE(restoredArchive->restored()->wasOpen);
    EXPECT_EQ(restoredArchive->restored()->next, QStringList{archiveId(2)});
    const auto *restoredSearch = dynamic_cast<SearchResultsTab *>(tabs->tabItems()[3].get());
    ASSERT_TRUE(restoredSearch);
    EXPECT_EQ(restoredSearch->search(), someSearch());
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(SessionServiceTest, ASavedStripComesBackAsItWasSaved)
{
    saveWithTabs([&] {
        tabs->openTab(Tab::Archives, false);
        openSearch(someSearch());
        openArchive(4, {3, 5});
        tabs->openTab(Tab::Tools, false);
    });
    // Taken while the saved tabs are still open, because search ids are random and the others can
    // be compared only with this list.
    const QStringList before = tabIds();

    tabs->closeAllTabs();
    tabs->openTab(Tab::Archives, false);
    run(session->restore());
    const QStringList after = tabIds();
    // Four tabs were saved. The library is already open and the tools tab restores nothing, so the
    // open library, the search and archive 4 make three. The archive stands at index 2 both before
    // and after.
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0], QStringLiteral("Archives"));
    // A search tab gets a new random id; everything else is as it was, minus the tabs that restore nothing.
    EXPECT_TRUE(after[1].startsWith(QStringLiteral("Search_")));
    EXPECT_EQ(after[2], before[2]);
    const auto *restored = dynamic_cast<ArchiveTab *>(tabs->tabItems()[2].get());
    ASSERT_TRUE(restored && restored->restored());
    EXPECT_EQ(restored->restored()->next, (QStringList{archiveId(3), archiveId(5)}));
}

TEST_F(SessionServiceTest, AnArchiveWithoutItsTypeCountsAsRestorableButOpensNothing)
{
    const QString saved = QStringLiteral(R"({"tabs":[{"tab":"Archives"},{"tab":"Archive","id":"%1","page":2}]})");
    writeText(sessionFile(), saved.arg(archiveId(0)));
    // A true answer here is no promise that a restore opens a tab: this entry is of a restorable
    // kind, but lacks the "$type" that the saved archives in the other tests carry.
    EXPECT_TRUE(run(session->hasValidTabs()));
    run(session->restore());
    EXPECT_TRUE(tabs->tabItems().isEmpty());
    EXPECT_TRUE(crashReports.isEmpty());
}

TEST_F(SessionServiceTest, AKindWithoutAViewIsRefusedWithAWarningAndTheOthersAreStillRestored)
{
    writeText(sessionFile(), QString::fromLatin1(R"({"tabs":[{"$type":0,"id":"%1","tab":"ArchiveEdit"},)"
                                                 R"({"$type":1,"id":"%2","tab":"Archive"}]})")
                                 .arg(archiveId(1), archiveId(2)));
    // The first entry has no view mapped to it. Its refusal must become a notification and not an
    // exception, or the archive after it would never be opened.
    EXPECT_TRUE(run(session->hasValidTabs()));
    EXPECT_NO_THROW(run(session->restore()));

    EXPECT_EQ(tabIds(), QStringList{QStringLiteral("Archive_") + archiveId(2)});
    const auto shown = m_notifications.received();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].severity, NotificationSeverity::Warning);
    // The warning has to name the kind that was refused, so the user can tell which tab is
    // missing.
    EXPECT_TRUE(shown[0].content.contains(QStringLiteral("ArchiveEdit"))) << shown[0].content.toStdString();
}

// One way in which a session file can be unreadable. The content is kept as raw bytes, since one
// case is not valid text.
struct Damage
{
    const char *name;
    QByteArray text;
    // Whether the crash reporter hears of it: the literal null holds no session, yet is no damage.
    bool reported;
};

TEST_F(SessionServiceTest, ADamagedSessionFallsBackToTheOldCopyWhichTheNextSaveKeeps)
{
    // The "not text" case gives its length of 4 explicitly, because its first byte is zero and a
    // plain C string would end there and become the "empty" case.
    const Damage damages[] = {
        {"cut short", QByteArrayLiteral(R"({"tabs":[{"$type":1,"id":"a)"), true},
        {"an unknown tab type", QByteArrayLiteral(R"({"tabs":[{"$type":7,"tab":"Archive"}]})"), true},
        {"an unknown tab kind", QByteArrayLiteral(R"({"tabs":[{"tab":"Gallery"}]})"), true},
        {"no object", QByteArrayLiteral(R"([{"tab":"Archives"}])"), true},
        {"empty", QByteArray(), true},
        {"not text", QByteArray("\x00\xff\xfe\x01", 4), true},
        {"the literal null", QByteArrayLiteral("null"), false},
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        // Two saves: the older one is in the copy.
        saveWithTabs([&] { openArchive(0); });
        // From here the session file holds archive 1 and the old copy archive 0. Once the session
        // file is damaged, a load must therefore return archive 0.
        saveWithTabs([&] { openArchive(1); });
        const QByteArray good = readBytes(oldFile());
        writeBytes(sessionFile(), damage.text);
        // Cleared after the saves, so the count below belongs to the one load that follows.
        crashReports.clear();

        const std::optional<AppState> loaded = load();
        ASSERT_TRUE(loaded.has_value());
        ASSERT_EQ(loaded->tabs.size(), 1);
        EXPECT_EQ(std::static_pointer_cast<ArchiveTabState>(loaded->tabs[0])->id, archiveId(0));
        EXPECT_EQ(crashReports.size(), damage.reported ? 1 : 0);

        // The damaged file must not be moved over the old copy, which would destroy the last
        // readable session. The copy stays at archive 0, while the session file now holds archive
        // 2.
        saveWithTabs([&] { openArchive(2); });
        EXPECT_EQ(readBytes(oldFile()), good);
        EXPECT_EQ(std::static_pointer_cast<ArchiveTabState>(load()->tabs[0])->id, archiveId(2));
    }
}

TEST_F(SessionServiceTest, WhenBothFilesAreDamagedThereIsNoSession)
{
    writeBytes(sessionFile(), "{\"tabs\":");
    writeBytes(oldFile(), "{\"tabs\":[{\"$type\":9}]}");
    EXPECT_FALSE(load().has_value());
    // One report for each of the two files. It is counted before hasValidTabs() and restore(),
    // which read the files again and may report again.
    EXPECT_EQ(crashReports.size(), 2);
    EXPECT_FALSE(run(session->hasValidTabs()));
    run(session->restore());
    EXPECT_TRUE(tabs->tabItems().isEmpty());
}

TEST_F(SessionServiceTest, AFailedWriteReachesTheCallerAndLeavesTheFilesAsTheyWere)
{
    saveWithTabs([&] { openArchive(0); });
    const QByteArray saved = readBytes(sessionFile());

    // Nothing can be written where the copy goes.
    ASSERT_TRUE(QDir().mkpath(oldFile()));
    // The open tab now differs from the saved one, so a session file overwritten in spite of the
    // failure would show a different id.
    tabs->closeAllTabs();
    openArchive(1);
    // The error has to come out of the awaited task, so that whoever asked for the save learns of
    // it.
    EXPECT_THROW(run(session->suspend()), FileAccessError);
    EXPECT_EQ(readBytes(sessionFile()), saved);
}

// A tab whose state can't be saved, in one of three ways picked by the text in its id: it throws,
// returns null or returns a state of a type made up here.
class OddTab : public StandInTab
{
public:
    // Derives from TabState but is declared only in this test, so the code that writes sessions
    // can't know how to write it.
    struct Unlisted : TabState
    {
    };
    explicit OddTab(const QString &how) : StandInTab(QStringLiteral("Odd_") + how) {}
    std::shared_ptr<TabState> getTabState() const override
    {
        if (m_id == QStringLiteral("Odd_throws"))
            throw std::runtime_error("the view is gone");
        if (m_id == QStringLiteral("Odd_none"))
            return nullptr;
        return std::make_shared<Unlisted>();
    }
};

TEST_F(SessionServiceTest, TabsThatCannotDescribeThemselvesAreLeftOutOfTheSave)
{
    // Constructor<QString> hands the text from openTab()'s arguments to the tab, which then
    // chooses how it fails.
    tabs->mapTabToType<OddTab, Constructor<QString>>(Tab::Web);
    saveWithTabs([&] {
        tabs->openTab(Tab::Archives, false);
        for (const char *how : {"throws", "none", "unlisted"})
            tabs->openTab(Tab::Web, false, {QString::fromLatin1(how)});
        openArchive(3);
    });
    // All five tabs are open, so the missing three in the saved session were left out by the save
    // and did not fail to open.
    ASSERT_EQ(tabs->tabItems().size(), 5);
    const std::optional<AppState> saved = load();
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->tabs.size(), 2);
    EXPECT_EQ(saved->tabs[0]->tab, Tab::Archives);
    EXPECT_EQ(saved->tabs[1]->tab, Tab::Archive);
}

TEST_F(SessionServiceTest, AProfileWhoseUidIsNoUuidHasNoSessionFiles)
{
    const QString roaming = files->roamingFolder();
    // Covers paths that lead out of the folder, an empty UID, one with a space, and the valid UID
    // in braces or with a path after it. The last two show that a UUID must stand bare and alone.
    for (const QString &bad : {QStringLiteral("../../escape"), QStringLiteral(""), QStringLiteral("profile one"),
                               QStringLiteral("{") + uid + QStringLiteral("}"), uid + QStringLiteral("/../x")}) {
        SCOPED_TRACE(bad.toStdString());
        m_settings->profile()->setUid(bad);
        openArchive(0);
        // A save for such a profile does nothing and raises nothing, unlike a failed write, which
        // throws.
        EXPECT_NO_THROW(run(session->suspend()));
        EXPECT_FALSE(session->sessionPath(bad).has_value());
        EXPECT_FALSE(load().has_value());
    }
    EXPECT_TRUE(QDir(session->sessionFolder()).isEmpty());
    // Nothing may appear beside the Session folder either, where a path with a single step up
    // would end.
    EXPECT_EQ(QDir(roaming).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Session")});
    // Seen from roaming/Session, "../../escape" is in the folder that holds the roaming folder, so
    // that is where a file would have landed.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(roaming).path() + QStringLiteral("/escape.json")));
}

TEST_F(SessionServiceTest, ALoadStartedDuringASaveWaitsForItAndOneStartedBeforeSeesTheOlderSession)
{
    saveWithTabs([&] { openArchive(0); });
    // On disk is archive 0, and the open tab is archive 1. The id in a loaded session therefore
    // tells whether it was read before or after the save.
    tabs->closeAllTabs();
    openArchive(1);

    // Started in this order, without waiting in between; each runs up to its first wait.
    QCoro::Task<std::optional<AppState>> before = session->loadSession();
    // Both loads overlap this save. The first has to return the session as it was before, and the
    // second may not read until the save has finished.
    QCoro::Task<> save = session->suspend();
    QCoro::Task<std::optional<AppState>> after = session->loadSession();

    const std::optional<AppState> older = run(std::move(before));
    // Run before the save's own task is awaited, so a load that did not wait by itself could
    // return archive 0 here.
    const std::optional<AppState> newer = run(std::move(after));
    run(std::move(save));
    ASSERT_TRUE(older && newer);
    EXPECT_EQ(std::static_pointer_cast<ArchiveTabState>(older->tabs[0])->id, archiveId(0));
    EXPECT_EQ(std::static_pointer_cast<ArchiveTabState>(newer->tabs[0])->id, archiveId(1));
}

TEST_F(SessionServiceTest, ShowRestoreNotifiesOnlyWhenItChanges)
{
    QSignalSpy changing(session.get(), &SessionService::showRestoreChanging);
    QSignalSpy changed(session.get(), &SessionService::showRestoreChanged);
    EXPECT_FALSE(session->showRestore());

    // setProperty() returns true only for a declared property that can be written, so this also
    // shows that views can set it by name.
    EXPECT_TRUE(session->setProperty("showRestore", true));
    // Sets the value it already has, which must not raise either signal; hence the counts of one
    // below.
    session->setShowRestore(true);
    EXPECT_TRUE(session->property("showRestore").toBool());
    EXPECT_EQ(changing.count(), 1);
    EXPECT_EQ(changed.count(), 1);

    session->setShowRestore(false);
    EXPECT_EQ(changed.count(), 2);
}

TEST(SessionServiceRegistration, TheContainerMakesOneOverTheFilesServiceWithItsFolder)
{
    // A files service with real folders is put in before anything is resolved, since the session
    // folder is derived from it.
    Service::buildServices([](ServiceCollection &services) {
        services.replaceSingleton<IFilesService>(std::make_shared<Tavrel::Ui::Services::FilesService>());
    });
    const auto session = Service::resolve<SessionService>();
    // Resolving twice must give the same object, so that everyone shares one session service.
    EXPECT_EQ(session, Service::resolve<SessionService>());
    EXPECT_EQ(session->sessionFolder(),
              Service::resolve<IFilesService>()->roamingFolder() + QStringLiteral("/Session"));
    EXPECT_TRUE(QFileInfo(session->sessionFolder()).isDir());
    // The container is global; without this reset, later tests would find the services set up
    // here.
    Service::resetForTesting();
}

TEST(SessionServiceWithoutFolders, SavesAndLoadsNothing)
{
    // The stub files service has no folders, so the session folder is empty. Everything must then
    // do nothing, since a path joined to an empty folder would be relative to the working folder.
    auto settings = std::make_shared<SettingsService>(std::make_shared<StubSettingsStorageService>(), nullptr, nullptr);
    settings->setProfile(std::make_shared<ServerProfile>(QStringLiteral("Fake"), QStringLiteral("http://127.0.0.1:1/"),
                                                         QString(), false));
    auto tabs = std::make_shared<TabsService>(std::make_shared<StubDispatcherService>());
    // There is no archive index here; with nothing loaded, there is no archive to look up.
    SessionService session(std::make_shared<StubFilesService>(), tabs, settings, nullptr);

    EXPECT_TRUE(session.sessionFolder().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("Session")));
    runTask(session.suspend());
    EXPECT_FALSE(runTask(session.loadSession()).has_value());
    EXPECT_FALSE(runTask(session.hasValidTabs()));
}

} // namespace

TEST_F(SessionServiceTest, WhatAKilledSaveLeftBesideTheSessionFilesGoesAtTheStart)
{
    run(session->suspend());
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-120);
    const QString folder = session->sessionFolder();
    // The first two are a session file's name and an old copy's name with a dot and six letters
    // added, the form that Qt's temporary files take. The third has the same ending but belongs to
    // no session file.
    const QStringList leftovers{sessionFile() + QStringLiteral(".GvnPFI"), oldFile() + QStringLiteral(".QwErTy"),
                                folder + QStringLiteral("/notes.txt.AbCdEf")};
    for (const QString &path : leftovers) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // setFileTime() needs an open file, so the date is set before the QFile goes out of scope
        // and closes. Two minutes back, the leftovers are no longer fresh when the service starts.
        ASSERT_TRUE(file.setFileTime(settled, QFileDevice::FileModificationTime));
    }
    // No method is called on this service: the cleaning is done by its constructor.
    SessionService started(files, tabs, m_settings, archives);
    EXPECT_FALSE(QFile::exists(leftovers[0]));
    EXPECT_FALSE(QFile::exists(leftovers[1]));
    EXPECT_TRUE(QFile::exists(leftovers[2])) << "not the leftover of a session file";
    EXPECT_TRUE(QFile::exists(sessionFile()));
}
