/*
 * Checks the string tables shipped under :/Tavrel/Ui/Strings/en and the ResourceLoader that reads
 * them. Two tests hold the shipped tables against lists of keys, one kept here by hand and one
 * pulled out of the source text of RecordingPlatform.h. The others pin the syntax of keys and,
 * with small tables written to temporary folders, the rules for caching and parsing. In a key the
 * part before the first slash picks the table and the rest names the entry. The tables folder and
 * the load count belong to the whole process, so a test that redirects the folder sets it back at
 * its end, and counts are compared as differences.
 */
#include "Ui/Extensions/LocalizedString.h"
#include "Ui/Resources/ResourceLoader.h"
#include "tests/Shared/ViewModels/Support/RecordingPlatform.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Ui::Resources::ResourceLoader;

// Each name is both the base name of a .resw file and the first part of a key. The pattern in
// TheCoreTestsEnglishTextsAreTheTablesOwn spells the same eight names out again, so a new area has
// to be added in both places.
const QStringList areas{
    QStringLiteral("Dialogs"), QStringLiteral("Generic"), QStringLiteral("Items"), QStringLiteral("Pages"),
    QStringLiteral("Settings"), QStringLiteral("Shared"), QStringLiteral("Tabs"), QStringLiteral("Tools"),
};

// The entries the desktop's views and pages look up, by area.
struct AreaEntries
{
    // The table's name, matching one of the areas above; it goes to getForCurrentView unchanged.
    const char *area;
    // Entry names without their area, with slashes between the parts, which is the form contains()
    // takes.
    std::vector<const char *> keys;
};
// Kept by hand and checked in one direction: a key listed here must be in its table, while an
// entry of the table that is not listed goes unnoticed. A key that a view starts to use is
// therefore covered only once it is added. The same name may stand under two areas, as
// MainPage/Title does under Settings and Tools, because each area is a table of its own.
const std::vector<AreaEntries> lookedUp{
    {"Generic",
     {
      "Refresh", "RefreshTT/ToolTipService/ToolTip", "Retry", "RetryBtn/Content", "Save"
     }},
    {"Shared",
     {
      "Updater/UpdateError"
     }},
    {"Dialogs",
     {
      "CategoryArchive/Dialog/PrimaryButtonText", "CategoryArchive/Search/PlaceholderText",
      "OpenLink/CloseButtonText", "OpenLink/PrimaryButtonText", "OpenLink/SecondaryButtonText", "OpenLink/Title",
      "RemoveArchive/CloseButtonText", "RemoveArchive/Content", "RemoveArchive/PrimaryButtonText",
      "RemoveArchive/Title", "ServerProfile/Dialog/CloseButtonText", "ServerProfile/Dialog/PrimaryButtonText",
      "ServerProfile/Dialog/Title", "ServerProfile/ErrorInvalidAddress", "ServerProfile/ErrorNoAddress",
      "ServerProfile/ErrorNoName", "ServerProfile/ProfileAddress/PlaceholderText",
      "ServerProfile/ProfileApiKey/PlaceholderText", "ServerProfile/ProfileName/PlaceholderText"
     }},
    {"Items",
     {
      "Archive/Bookmark/Text", "Archive/Categories/Text", "Archive/Delete/Text", "Archive/Download/Text",
      "Archive/Edit/Text", "Archive/New/Text", "Archive/OpenTab/Text", "Archive/Rating/Text",
      "Archive/Unbookmark/Text", "ArchiveImage/Reload/Text"
     }},
    {"Pages",
     {
      "FirstRunPage/Continue/Text", "FirstRunPage/Create/Text", "FirstRunPage/Welcome/Text",
      "HostTab/ChangelogTitle", "HostTab/Update1", "HostTab/Update2", "HostTabPage/Bookmarks/ToolTipService/ToolTip",
      "HostTabPage/Categories/ToolTipService/ToolTip", "HostTabPage/EnterFullScreen/ToolTipService/ToolTip",
      "HostTabPage/RestoreFullScreen/ToolTipService/ToolTip", "HostTabPage/RestoreSession/ActionButtonContent",
      "HostTabPage/RestoreSession/Subtitle", "HostTabPage/RestoreSession/Title",
      "HostTabPage/Search/ToolTipService/ToolTip", "HostTabPage/Settings/ToolTipService/ToolTip",
      "HostTabPage/Tools/ToolTipService/ToolTip", "LoadingPage/ChangeProfile/Content",
      "LoadingPage/ClientNotSupported", "LoadingPage/ClientRange", "LoadingPage/InstanceNotSupported",
      "LoadingPage/InvalidAddress", "LoadingPage/InvalidAddressSub", "LoadingPage/InvalidKey",
      "LoadingPage/NoConnection", "LoadingPage/NoConnectionLocalHost", "LoadingPage/NoConnectionLocalHostSub",
      "LoadingPage/Retry/Content", "LoadingPage/UpdateErrorCode"
     }},
    {"Settings",
     {
      "Updates/Check/Content", "Updates/Download/Content", "About/Github/Description", "About/GhSponsor/Description",
      "About/License/Content", "About/Links/Text", "Updates/NotFound/Title", "About/Privacy/Content",
      "About/Supported/Text", "About/Version/Text", "AboutPage/Title", "General/App/Title", "General/AppTheme/Dark",
      "General/AppTheme/Light", "General/AppTheme/System", "General/Bookmarked/Title", "General/Bookmarks/Title",
      "General/Categories/Title", "General/ClearThumbCache/Content", "General/CompactMarks/Title",
      "General/CrashReport/Title", "General/ExpanderProfile/Title", "General/InputSortBy/Title",
      "General/OrderBy/Title", "General/Search/Title", "General/Size/Text", "General/SortBy/PlaceholderText",
      "General/SwitchProfile/CloseButtonText", "General/SwitchProfile/Content",
      "General/SwitchProfile/PrimaryButtonText", "General/SwitchProfile/Title", "General/Tabs/Title",
      "General/Theme/Title", "General/ThumbCache/Title", "General/VisualTags/Title",
      "General/VisualTags/Description", "GeneralPage/Title", "Reader/AutoOpen/Title", "Reader/BookmarksGroup/Title",
      "Reader/FitLimit/Title", "Reader/FitLimit/Description", "Reader/FitWidth/Title", "Reader/FitWidth/Description",
      "Reader/Keyboard/Title", "Reader/Keyboard/Description", "Reader/Reminder/Title", "Reader/Reminder/Description",
      "Reader/ReminderMode/All", "Reader/ReminderMode/New", "Reader/RemoveBookmarkReminder/Title",
      "Reader/RemoveBookmarkReminder/Description", "Reader/RTL/Title", "Reader/RTL/Description",
      "Reader/SetBuilder/Content", "Reader/SetBuilder/ToolTipService/ToolTip", "Reader/TwoPages/Title",
      "Reader/TwoPages/Description", "Reader/Zoom/Title", "ReaderPage/Title", "Server/ApiRequired/Text",
      "Server/BackupDB/Title", "Server/BackupDB/Description", "Server/BackupDBButton/Content", "Server/Batch/Title",
      "Server/ClearNew/Title", "Server/ClearNew/Description", "Server/ClearNewButton/Content",
      "Server/ClearNewNotice/Text", "Server/ClearNewYes/Content", "Server/Database/Title", "Server/Debug/Content",
      "Server/Logs/Title", "Server/NoFun/Content", "Server/PluginSettings/Title", "Server/RegenThumb/Content",
      "Server/RegenThumbForced/Content", "Server/RegenThumbForced/ToolTipService/ToolTip",
      "Server/RegenThumbnails/Title", "Server/RegenThumbNotice/Text", "Server/RegenThumbYes/Content",
      "Server/ResetCache/Title", "Server/ResetCache/Description", "Server/ResetCacheButton/Content",
      "Server/ResizedImages/Content", "Server/Settings/Title", "Server/Upload/Title", "Server/UsePassword/Content",
      "Server/Worker/Title", "Server/WorkerRestart/Title", "Server/WorkerRestartButton/Content",
      "Server/WorkerRunning/Text", "Server/WorkerStatus/Text", "Server/WorkerStop/Title",
      "Server/WorkerStopButton/Content", "Server/WorkerStopped/Text", "Server/WorkerUnknown/Text",
      "ServerPage/Title", "Reader/ScrollToChange/Description", "Reader/ScrollToChange/Title", "UpdatesPage/Title",
      "AboutPage/Description", "GeneralPage/Description", "ReaderPage/Description", "ServerPage/Description",
      "UpdatesPage/Description", "MainPage/Title", "ProfilesPage/Title", "Reader/CustomBackground/Title",
      "Updates/AutoUpdates/Title", "Profiles/AddProfile/ToolTipService/ToolTip", "Profiles/Delete/Text",
      "Profiles/Edit/Text", "Profiles/RemoveDialog/CloseButtonText", "Profiles/RemoveDialog/Content",
      "Profiles/RemoveDialog/PrimaryButtonText", "Profiles/RemoveDialog/Title", "Reader/NextArchive/Description",
      "Reader/NextArchive/Title", "Reader/PrevNextArchiveLastPage/Title", "Profiles/AutoLogin/Title",
      "Profiles/ProfileGroup/Title", "ProfilesPage/Description", "General/PopupLocation/Bottom",
      "General/PopupLocation/Middle", "General/PopupLocation/Top", "General/TagsPopup/Title", "Updates/NoChangelog",
      "Reader/VerticalReader/Description", "Reader/VerticalReader/Title", "Server/RescanContent/Description",
      "Server/RescanContent/Title", "Server/RescanContentButton/Content", "Reader/Map/Description",
      "Reader/Map/Title", "Reader/ReaderAnimations/Title", "Reader/PageChange/Title", "General/VerticalTabs/Title",
      "General/SuggestedTags/Description", "General/SuggestedTags/Title", "General/SuggestedTagsLimit/Title",
      "Reader/ClearNew/Custom", "Reader/ClearNew/Original", "Reader/ClearNew/Web", "Reader/ClearNewHelp/Content",
      "Reader/ClearNewMode/AtLeast10Pages/Title", "Reader/ClearNewMode/MoreThan25Percent/Title",
      "Reader/ClearNewMode/OnLastPage/Title", "Reader/ClearNewModeSelector/Title",
      "Reader/ClearNewTeachingTip/Title", "Reader/ClearNewTeachingTipText",
      "General/CrashRestartDialog/CloseButtonText", "General/CrashRestartDialog/Content",
      "General/CrashRestartDialog/PrimaryButtonText", "General/CrashRestartDialog/Title",
      "General/IncrementalCache/Title", "General/SwitchCacheModeDialog/CloseButtonText",
      "General/SwitchCacheModeDialog/Content", "General/SwitchCacheModeDialog/PrimaryButtonText",
      "General/SwitchCacheModeDialog/Title", "General/VerticalTabsDialog/CloseButtonText",
      "General/VerticalTabsDialog/Content", "General/VerticalTabsDialog/PrimaryButtonText",
      "General/VerticalTabsDialog/Title", "Reader/BookmarkCategory/Description", "Reader/BookmarkCategory/Title",
      "Reader/BookmarkCategoryCombo/PlaceholderText", "Reader/BookmarkSync/Description", "Reader/BookmarkSync/Title",
      "Reader/LookAndFeelGroup/Title", "General/ArchiveStyle/Compact", "General/ArchiveStyle/Default",
      "General/ArchiveStyle/ThumbnailOnly", "General/Archives/Title", "General/ArchivesStyle/Title",
      "Profiles/SessionMode/Never", "Profiles/SessionMode/Ask", "Profiles/SessionMode/Always",
      "Profiles/Session/Title", "Updates/Found/Title", "Updates/NotesUnavailable", "Updates/Version/Title"
     }},
    {"Tabs",
     {
      "Archive/AddBookmark/CloseButtonText", "Archive/AddBookmark/PrimaryButtonText", "Archive/AddBookmark/Title",
      "Archive/Bookmark/Content", "Archive/Categories/Content", "Archive/Continue/Text", "Archive/CopyTag/Text",
      "Archive/Delete/Content", "Archive/Download/Content", "Archive/Edit/Content", "Archive/FileName/Text",
      "Archive/FileType/Text", "Archive/LastRead/Text", "Archive/New/Content", "Archive/Next/Content",
      "Archive/Prev/Content", "Archive/Pages/Text", "Archive/Random/Content",
      "Archive/RemoveBookmark/CloseButtonText", "Archive/RemoveBookmark/PrimaryButtonText",
      "Archive/RemoveBookmark/Title", "Archive/Settings/Button/ToolTipService/ToolTip",
      "Archive/Settings/FitWidth/Text", "Archive/Settings/RTL/Text", "Archive/Settings/TwoPages/Text",
      "Archive/Settings/VerticalReader/Text", "Archive/Size/Text", "Archives/Clear/ToolTipService/ToolTip",
      "Archives/New/Content", "Archives/Order/ToolTipService/ToolTip", "Archives/OrderAsc/Text",
      "Archives/OrderDesc/Text", "Archives/Random/Content", "Archives/Search/PlaceholderText",
      "Archives/SortBy/PlaceholderText", "Archives/Tab/Header", "Archives/Untagged/Content", "Bookmarks/Empty/Text",
      "Bookmarks/Export/Text", "Bookmarks/ExportComplete", "Bookmarks/ExportCompleteFile", "Bookmarks/Import/Text",
      "Bookmarks/ImportDialog/CloseButtonText", "Bookmarks/ImportDialog/Content",
      "Bookmarks/ImportDialog/PrimaryButtonText", "Bookmarks/ImportDialog/Title", "Bookmarks/ImportError",
      "Bookmarks/Migrate/Text", "Bookmarks/MigrateDialog/Content", "Bookmarks/MigrateDialog/PrimaryButtonText",
      "Bookmarks/MigrateDialog/Title", "Bookmarks/MigrationCompleted", "Bookmarks/Tab/Header",
      "SearchResults/Tab/Header", "Settings/Tab/Header", "Tools/Tab/Header"
     }},
    {"Tools",
     {
      "BulkEditorPage/Title", "DeduplicatorPage/Title", "MainPage/Title"
     }},};

// A table in the program's format, written where a test can point the loader.
void writeTable(const QString &path, const QList<QPair<QString, QString>> &entries)
{
    // The resheader has a value element too, so a table made here also holds a value that is not
    // an entry.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
                                 "  <resheader name=\"resmimetype\">\n    <value>text/microsoft-resx</value>\n"
                                 "  </resheader>\n");
    // Names and texts go into the XML unescaped, so callers must keep ampersands, angle brackets
    // and quotes out of them. The list is written in order and with its repeats, which is how the
    // duplicate test gets two entries of one name. Both arguments go to a single arg() call, so a
    // percent sequence inside a name is not taken for a placeholder.
    for (const auto &[name, text] : entries)
        xml += QStringLiteral("  <data name=\"%1\" xml:space=\"preserve\">\n    <value>%2</value>\n  </data>\n")
                   .arg(name, text);
    xml += QStringLiteral("</root>\n");
    // The file is flushed and closed when this local goes out of scope, so the caller can load the
    // table as soon as the function returns.
    QFile file(path);
    // A failure here leaves only this helper; the calling test is marked as failed but runs on.
    // Truncating lets a test write a second, shorter table to the same path without remains of the
    // first.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml.toUtf8());
}

// Goes over the tables twice: first each file is read directly with load(), which shows whether it
// parses and has texts, then the listed keys are looked for in the tables that getForCurrentView
// hands out. The second pass counts on the loader pointing at the program's own folder, hence the
// resets in the tests that redirect it.
TEST(StringTablesTest, EveryAreaTableReadsWithoutDuplicatesAndHoldsWhatTheViewsLookUp)
{
    for (const QString &area : areas) {
        // The messages inside the loop name at most the entry, so the trace adds the area it
        // belongs to.
        SCOPED_TRACE(area.toStdString());
        const QString path = QStringLiteral(":/Tavrel/Ui/Strings/en/%1.resw").arg(area);
        // load() gives an empty table for a path that does not exist instead of raising, so an
        // absent resource is told apart from an empty one here.
        ASSERT_TRUE(QFile::exists(path));
        // A duplicate entry or broken XML raises here.
        const ResourceLoader table = ResourceLoader::load(path);
        EXPECT_GT(table.size(), 0);
        // contains() is satisfied by an entry whose text is empty, so the second pass would not
        // notice a label that shows nothing.
        for (auto text = table.texts().cbegin(); text != table.texts().cend(); ++text)
            EXPECT_FALSE(text.value().isEmpty()) << text.key().toStdString();
    }
    for (const AreaEntries &entries : lookedUp) {
        const ResourceLoader &table = ResourceLoader::getForCurrentView(QString::fromLatin1(entries.area));
        // The expectation is not fatal, so one run reports all the listed keys that are absent,
        // not just the first.
        for (const char *key : entries.keys)
            EXPECT_TRUE(table.contains(QString::fromLatin1(key))) << entries.area << "/" << key;
    }
}

TEST(StringTablesTest, TheCoreTestsEnglishTextsAreTheTablesOwn)
{
    // The key list comes from the core tests' stand-in platform itself, so a key added there is checked here.
    QFile source(QStringLiteral(TAVREL_SOURCE_DIR "/tests/Shared/ViewModels/Support/RecordingPlatform.h"));
    // The header is read from the source tree while the test runs, so the tree has to be in place
    // at TAVREL_SOURCE_DIR, which the build must define as a string literal for the path to join
    // up.
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString code = QString::fromUtf8(source.readAll());
    // Matches a key only where an opening brace stands directly before QStringLiteral, the form of
    // the first member of a table row. The area group does not capture, so captured(1) is the
    // whole key: a row starting with Pages/LoadingPage/InvalidKey yields exactly that text. A row
    // laid out in another way, or with an area not named here, is passed over silently.
    static const QRegularExpression keyPattern(QString::fromLatin1(
        R"re(\{QStringLiteral\("((?:Dialogs|Generic|Items|Pages|Settings|Shared|Tabs|Tools)/[^"]+)"\))re"));
    QStringList keys;
    for (auto match = keyPattern.globalMatch(code); match.hasNext();)
        keys << match.next().captured(1);
    // Without a key known to be there, a pattern that matches nothing would leave the list empty
    // and the loop below would pass without checking a thing.
    ASSERT_TRUE(keys.contains(QStringLiteral("Pages/LoadingPage/InvalidKey"))) << "the table's form has changed";

    // The header's text supplies only the keys; the English texts to compare with come from the
    // running object.
    const RecordingPlatform platform;
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        // Only the first slash divides: Pages/LoadingPage/InvalidKey becomes the area Pages and
        // the entry LoadingPage/InvalidKey. The pattern demands a slash after the area, so indexOf
        // finds one for each key.
        const qsizetype slash = key.indexOf(u'/');
        // Checked apart from the text because lookUp answers an absent entry with the rest of its
        // key. The comparison below would then report a differing text rather than an absent
        // entry.
        EXPECT_TRUE(ResourceLoader::getForCurrentView(key.left(slash)).contains(key.mid(slash + 1)));
        EXPECT_EQ(ResourceLoader::lookUp(key), platform.getLocalizedString(key));
    }
}

// Pins both ways of writing a key: the plain one, and the one for markup, which starts with a
// slash. A failed look-up gives back some part of the key instead of raising, and the cases settle
// which part.
TEST(StringTablesTest, LookUps)
{
    // Shared by both lists: the key as a caller writes it and the exact text expected back.
    struct Case
    {
        QString key;
        QString text;
    };
    // Texts are compared letter by letter with the shipped tables, so rewording one of these
    // entries there means changing it here as well. A placeholder such as {0} comes back unfilled.
    const Case code[] = {
        {QStringLiteral("Shared/Updater/UpdateError"), QStringLiteral("An error ocurred while updating")},
        {QStringLiteral("Pages/LoadingPage/Retry/Content"), QStringLiteral("Retry")},
        // The blank in front separates the state from the colon before it.
        {QStringLiteral("Settings/Server/WorkerRunning/Text"), QStringLiteral(" Running")},
        {QStringLiteral("Settings/Profiles/RemoveDialog/Content"), QStringLiteral("Do you want to remove \"{0}\"?")},
        {QStringLiteral("Settings/Reader/ReminderMode/New"), QStringLiteral("Only \"New\" Archives")},
        // A key the table lacks shows itself within its area.
        {QStringLiteral("Generic/NoSuchEntry/Text"), QStringLiteral("NoSuchEntry/Text")},
        {QStringLiteral("NoSuchArea/Some/Key"), QStringLiteral("Some/Key")},
        // A key without its parts is a slip of the caller: it shows whole, nothing breaks.
        {QStringLiteral("Generic"), QStringLiteral("Generic")},
        {QStringLiteral("Generic/"), QStringLiteral("Generic/")},
        {QStringLiteral("/Retry"), QStringLiteral("/Retry")},
        {QString(), QString()},
    };
    for (const Case &c : code)
        EXPECT_EQ(ResourceLoader::lookUp(c.key), c.text) << c.key.toStdString();

    // The leading slash marks a key to be looked up; without it the text comes back as it is, even
    // when the same key would be found by lookUp. After the slash, area and entry must both be
    // there: /Pages has no entry, //Retry has an empty area and /Pages/ an empty entry, so these
    // come back whole, slash included. A well-formed key that is not found loses slash and area,
    // so /Generic/NoSuchEntry gives NoSuchEntry.
    const Case markup[] = {
        {QStringLiteral("/Settings/Server/RegenThumbForced/ToolTipService/ToolTip"),
         QStringLiteral("Regenerates all thumbnails")},
        {QStringLiteral("/Pages/LoadingPage/Retry/Content"), QStringLiteral("Retry")},
        {QStringLiteral("/Generic/NoSuchEntry"), QStringLiteral("NoSuchEntry")},
        {QStringLiteral("Pages/LoadingPage/Retry/Content"), QStringLiteral("Pages/LoadingPage/Retry/Content")},
        {QStringLiteral("/Pages"), QStringLiteral("/Pages")},
        {QStringLiteral("//Retry"), QStringLiteral("//Retry")},
        {QStringLiteral("/Pages/"), QStringLiteral("/Pages/")},
    };
    for (const Case &c : markup) {
        EXPECT_EQ(ResourceLoader::lookUpMarkup(c.key), c.text) << c.key.toStdString();
        // The extension has to agree with lookUpMarkup in each case, the fallbacks included, so a
        // change to the rules must reach both.
        EXPECT_EQ(Ui::Extensions::LocalizedString::get(c.key), c.text) << c.key.toStdString();
    }
}

TEST(StringTablesTest, EachAreaIsReadOnceHoweverOftenItIsUsed)
{
    // Tables of the test's own: the program's may have been read already by whatever ran before in this process.
    QTemporaryDir folder;
    // Stops before the loader is redirected, so a folder that could not be made leaves the shared
    // state untouched.
    ASSERT_TRUE(folder.isValid());
    // The file name has to be the area plus .resw, as that is how the loader finds it. Entry names
    // are written with dots and looked up with slashes: Archives.Tab.Header in this file answers
    // to Tabs/Archives/Tab/Header.
    writeTable(folder.filePath(QStringLiteral("Tabs.resw")),
               {{QStringLiteral("Archives.Tab.Header"), QStringLiteral("Archives")},
                {QStringLiteral("Bookmarks.Tab.Header"), QStringLiteral("Bookmarks")}});
    writeTable(folder.filePath(QStringLiteral("Dialogs.resw")),
               {{QStringLiteral("OpenLink.Title"), QStringLiteral("Open")}});
    // An earlier test may already have read the program's Tabs and Dialogs. The expected texts and
    // the count below hold only if tables read from the former folder are no longer used after
    // this call.
    ResourceLoader::setTablesFolder(folder.path());
    // The count runs on through the whole process, so only its growth from here on says something
    // about this test.
    const int before = ResourceLoader::loadCount();
    // Three rounds of four look-ups make twelve, yet only the first round may read files. If the
    // absent area were not kept, it would be read in each round and the growth would be 5 instead
    // of 3.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ResourceLoader::lookUp(QStringLiteral("Tabs/Archives/Tab/Header")), QStringLiteral("Archives"));
        // Tabs was read by the look-up before this one; the markup form must use the same kept
        // table and add no load.
        EXPECT_EQ(ResourceLoader::lookUpMarkup(QStringLiteral("/Tabs/Bookmarks/Tab/Header")),
                  QStringLiteral("Bookmarks"));
        EXPECT_EQ(ResourceLoader::lookUp(QStringLiteral("Dialogs/OpenLink/Title")), QStringLiteral("Open"));
        (void)ResourceLoader::lookUp(QStringLiteral("Missing/Area"));
    }
    // Tabs, Dialogs and the area without a table, which is kept empty.
    EXPECT_EQ(ResourceLoader::loadCount() - before, 3);
    // Equal addresses show that callers are given a reference to the one kept table and not a
    // fresh one per call.
    EXPECT_EQ(&ResourceLoader::getForCurrentView(QStringLiteral("Tabs")),
              &ResourceLoader::getForCurrentView(QStringLiteral("Tabs")));
    // Done while the temporary folder still exists; it is deleted at the end of the test, and
    // later look-ups would otherwise be sent to a path that is gone.
    ResourceLoader::setTablesFolder(QString());
}

// A failed read must leave nothing behind. The table is first broken and then mended on disk, and
// the second look-up has to see the mended file without the loader being told.
TEST(StringTablesTest, ATableWithADuplicateFailsAndIsReadAgainNextTime)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Pages.resw"));
    // Same name, different texts: neither may win silently, the whole table is refused.
    writeTable(path, {{QStringLiteral("LoadingPage.Retry.Content"), QStringLiteral("Retry")},
                      {QStringLiteral("LoadingPage.Retry.Content"), QStringLiteral("Again")}});
    // Reads the file directly, which shows that the error comes from parsing; the look-up below
    // then takes the same file through the kept tables.
    EXPECT_THROW((void)ResourceLoader::load(path), std::runtime_error);

    ResourceLoader::setTablesFolder(folder.path());
    const int before = ResourceLoader::loadCount();
    // The exception reaches the caller of lookUp and is not turned into the fallback text that an
    // absent entry gets.
    EXPECT_THROW((void)ResourceLoader::lookUp(QStringLiteral("Pages/LoadingPage/Retry/Content")), std::runtime_error);
    // Same path, now with a single entry. The folder is not set again, since that could itself
    // make the loader read anew and hide a failure that had been kept.
    writeTable(path, {{QStringLiteral("LoadingPage.Retry.Content"), QStringLiteral("Retry")}});
    EXPECT_EQ(ResourceLoader::lookUp(QStringLiteral("Pages/LoadingPage/Retry/Content")), QStringLiteral("Retry"));
    // Two attempts were made but the growth is 1: a read that raises is not counted.
    EXPECT_EQ(ResourceLoader::loadCount() - before, 1);
    ResourceLoader::setTablesFolder(QString());
}

// Uses a hand-written document instead of writeTable, because the cases need entries without a
// value, comments and escaped markup, none of which that helper can produce.
TEST(StringTablesTest, OnlyTheValuesOfEntriesAreRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Odd.resw"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An entry without a value must not take the next value in the document, and markup inside a text stays
    // text.
    file.write(R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <data name="Empty.Entry" xml:space="preserve"><comment>no value</comment></data>
  <resheader name="version"><value>2.0</value></resheader>
  <data name="Marked.Up" xml:space="preserve">
    <value>&lt;b&gt;bold&lt;/b&gt; &amp; more</value>
    <comment>a note</comment>
  </data>
  <data name="Two.Lines" xml:space="preserve">
    <value>first

second</value>
  </data>
</root>
)");
    // load() opens the path by itself, so what is still buffered in this object has to be on disk
    // first.
    file.close();

    const ResourceLoader table = ResourceLoader::load(path);
    // The next value in the document is the 2.0 of the resheader. A reader that searched on past
    // the end of the entry would store 2.0 under this name.
    EXPECT_FALSE(table.contains(QStringLiteral("Empty/Entry")));
    // Marked/Up and Two/Lines; neither the resheader nor the entry without a value counts.
    EXPECT_EQ(table.size(), 2);
    // Escapes are resolved once, giving literal angle brackets and an ampersand, and the comment
    // beside the value does not run into the text.
    EXPECT_EQ(table.getString(QStringLiteral("Marked/Up")), QStringLiteral("<b>bold</b> & more"));
    // The line break and the blank line are kept as they stand, not folded into a space.
    EXPECT_EQ(table.getString(QStringLiteral("Two/Lines")), QStringLiteral("first\n\nsecond"));

    // Reuses the closed file object; truncating removes the valid table, so only the broken one is
    // left to read.
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The root's end tag arrives while value and data are still open, so the document is not well
    // formed.
    file.write("<root><data name=\"Broken\"><value>never closed</root>");
    file.close();
    // Broken XML raises the same type as a duplicate entry, so callers have one kind of failure to
    // handle.
    EXPECT_THROW((void)ResourceLoader::load(path), std::runtime_error);
    // A table that is not there at all is an empty one.
    EXPECT_EQ(ResourceLoader::load(folder.filePath(QStringLiteral("Absent.resw"))).size(), 0);
}

} // namespace
} // namespace Tavrel::Testing
