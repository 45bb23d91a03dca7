/*
 * Exercises the General settings page against real settings files, with the dialogs answered by a
 * script and program starts recorded instead of run. A test sets the scripted answer, opens the
 * page with openGeneral(), clicks or picks, then compares the files on disk, the controls and the
 * recorded dialogs. The scripted dialog state is static and shared between tests, so it is cleared
 * before each one. Changes that need a restart or a reload are followed through to the started
 * command line, the saved session or the page shown next.
 */
#include "Shared/Models/Enums.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/Service.h"
#include "Shared/ViewModels/SettingsPageViewModel.h"
#include "Ui/App.h"
#include "tests/Ui/Settings/ConnectedSettingsPageFixture.h"

#include <QFileInfo>

namespace Tavrel::Testing {
namespace {

using Shared::Models::IDialogResult;
using Shared::Models::Pages;
using Shared::Models::PagesTransition;
using Shared::Services::ImagesService;
using Shared::Services::Service;
using Shared::ViewModels::SettingsPageViewModel;

class GeneralPageTest : public ConnectedSettingsPageFixture
{
protected:
    // The base fixture goes first, and a fatal failure there stops the rest, since the lines below
    // count on a working setup.
    void SetUp() override
    {
        ConnectedSettingsPageFixture::SetUp();
        if (HasFatalFailure())
            return;
        ScriptedGenericDialogPlatform::asked.clear();
        ScriptedGenericDialogPlatform::pages.clear();
        // None stands for a dialog closed without a choice, so a test that wants a yes has to set
        // Primary itself.
        ScriptedGenericDialogPlatform::answer = IDialogResult::None;
        // m_startWorks is read when a start is asked for, not here, so a test can switch between
        // failing and working starts midway.
        Ui::App::setProgramStarter([this](const QString &program, const QStringList &arguments) {
            m_started.append(QStringList{program} + arguments);
            return m_startWorks;
        });
    }

    // The starter captures this fixture, so it is removed before the base is torn down; left in
    // place it would point at a destroyed object in the next test.
    void TearDown() override
    {
        Ui::App::setProgramStarter({});
        ConnectedSettingsPageFixture::TearDown();
    }

    // False when the page did not come or its cache measurement did not end in time. Waiting here
    // keeps a running measurement from mixing with what the test does next.
    bool openGeneral()
    {
        if (!openPage("General", QStringLiteral("GeneralSettingsPage")))
            return false;
        // The measurement each arrival starts.
        return MainWindowHarness::waitFor([] { return !Service::resolve<SettingsPageViewModel>()->progressCache(); });
    }


    // One entry per start asked for, failed ones included: the program first, then its arguments.
    QList<QStringList> m_started;
    bool m_startWorks = true;
};

TEST_F(GeneralPageTest, OpeningThePageShowsTheStoredValuesAsksNothingAndWritesNoFile)
{
    // These values are set before the page exists, so the page has to load them rather than react
    // to a change.
    m_settings->setCompactBookmarks(true);
    m_settings->setTagsPopup(Shared::Models::TagsPopupLocation::Bottom);
    m_settings->setUseIncrementalCaching(true);
    const QByteArray before = settingsFiles();
    // Unreadable files give empty bytes, and two empty reads would compare equal below and prove
    // nothing.
    ASSERT_FALSE(before.isEmpty());

    ASSERT_TRUE(openGeneral());
    EXPECT_TRUE(checked(QStringLiteral("CrashReport"))) << "crash reports are on by default";
    EXPECT_FALSE(checked(QStringLiteral("VerticalTabs")));
    EXPECT_TRUE(checked(QStringLiteral("CompactBookmarks")));
    EXPECT_TRUE(checked(QStringLiteral("IncrementalCaching")));
    // The combo index is the enum's value here: Bottom was stored above and shows as entry 2.
    EXPECT_EQ(pageItem(QStringLiteral("TagsPopupComboBox"))->property("currentIndex").toInt(), 2);
    EXPECT_EQ(pageItem(QStringLiteral("SortByComboBox"))->property("displayText").toString(), QStringLiteral("Title"));
    EXPECT_TRUE(ScriptedGenericDialogPlatform::asked.isEmpty());
    // Byte for byte the same, so filling the controls on load must not count as a user's change
    // and write back.
    EXPECT_EQ(settingsFiles(), before);

    // A change made elsewhere shows at once.
    m_settings->setOpenBookmarksTab(false);
    // Read without waiting: the switch has to follow the setting within the setter call.
    EXPECT_FALSE(checked(QStringLiteral("OpenBookmarksTab")));
    m_settings->setArchiveStyle(Shared::Models::ArchiveStyle::Compact);
    EXPECT_EQ(pageItem(QStringLiteral("ArchiveStyle"))->property("currentIndex").toInt(), 2);

    saveGrabs(QStringLiteral("General"));
}

TEST_F(GeneralPageTest, RowsStoreWhatTheUserPicks)
{
    ASSERT_TRUE(openGeneral());
    // Works only for switches whose object name is also their key in the file. ShowSuggestedTags
    // comes last, and the check below reads the state it was left in.
    expectSwitchesStoreTheirFlip({"OpenCategoriesTab", "OpenBookmarksTab", "OpenBookmarksStart", "CompactBookmarks",
                                  "UseVisualTags", "ShowSuggestedTags"});
    EXPECT_EQ(pageItem(QStringLiteral("SuggestedTags"))->property("expanded").toBool(), m_settings->showSuggestedTags())
        << "the limit row shows while the suggested tags are on";
    // A second click flips the setting back, so the limit row is compared in both its open and its
    // closed state.
    clickOnPage(QStringLiteral("ShowSuggestedTags"));
    EXPECT_EQ(pageItem(QStringLiteral("SuggestedTags"))->property("expanded").toBool(), m_settings->showSuggestedTags());

    // The combo's name and its key can differ, as with TagsPopupComboBox and TagsPopup, so both
    // are listed. The file must hold the index itself as a number.
    const struct
    {
        const char *combo;
        int index;
        const char *key;
    } combos[] = {
        {"ArchiveStyle", 1, "ArchiveStyle"},
        {"TagsPopupComboBox", 0, "TagsPopup"},
        {"OrderByComboBox", 0, "OrderByDefault"},
    };
    for (const auto &row : combos) {
        SCOPED_TRACE(row.combo);
        pick(QString::fromLatin1(row.combo), row.index);
        EXPECT_EQ(stored(QString::fromLatin1(row.key)), QJsonValue(row.index));
    }
    EXPECT_TRUE(ScriptedGenericDialogPlatform::asked.isEmpty());
}

TEST_F(GeneralPageTest, TheThemeIsStoredAndTheWholeWindowTakesItAtOnce)
{
    ASSERT_TRUE(openGeneral());
    // The look of a row: it fades on hover and press, never into the new theme.
    QQuickItem *row = findItemWhere(pageItem(QStringLiteral("ThemeComboBox"))->parentItem(), [](QQuickItem *item) {
        return QString::fromLatin1(item->metaObject()->className()).startsWith(QStringLiteral("ModernInputView"));
    });
    // When the search below the parent finds nothing, the combo's ancestors are tried from the
    // inside out, and the nearest match is taken.
    for (QQuickItem *up = pageItem(QStringLiteral("ThemeComboBox")); up && !row; up = up->parentItem())
        if (QString::fromLatin1(up->metaObject()->className()).startsWith(QStringLiteral("ModernInputView")))
            row = up;
    ASSERT_NE(row, nullptr);
    const QColor light = row->property("color").value<QColor>();
    pick(QStringLiteral("ThemeComboBox"), 1);
    EXPECT_EQ(stored(QStringLiteral("Theme")), QJsonValue(1));
    EXPECT_TRUE(m_platform->property("darkTheme").toBool());
    // One round of events and no wait: a colour animation would still be on its way at the next
    // line and fail the comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(row->property("color").value<QColor>().rgba(), QColor(QStringLiteral("#2b2b2b")).rgba())
        << "the dark row at once, not a fade from " << light.name().toStdString();
    // Index 1 gave the dark theme and index 2 must give a light one, so the change is checked in
    // both directions.
    pick(QStringLiteral("ThemeComboBox"), 2);
    EXPECT_EQ(stored(QStringLiteral("Theme")), QJsonValue(2));
    EXPECT_FALSE(m_platform->property("darkTheme").toBool());
}

TEST_F(GeneralPageTest, RestartNoticesRestartOnlyOnYes)
{
    ASSERT_TRUE(openGeneral());
    // Taken before any restart, as the reference for the command line compared at the end.
    const QStringList arguments = QCoreApplication::arguments();

    // "Restart later": stored, told, nothing started.
    clickOnPage(QStringLiteral("VerticalTabs"));
    // The answer is still None from SetUp, which is what "Restart later" amounts to here.
    ASSERT_TRUE(MainWindowHarness::waitFor([] { return ScriptedGenericDialogPlatform::asked.size() == 1; }));
    EXPECT_EQ(ScriptedGenericDialogPlatform::asked.at(0).title, QStringLiteral("Switch tabs mode?"));
    EXPECT_EQ(ScriptedGenericDialogPlatform::asked.at(0).primary, QStringLiteral("Yes, restart"));
    EXPECT_EQ(ScriptedGenericDialogPlatform::asked.at(0).secondary, QString());
    EXPECT_EQ(ScriptedGenericDialogPlatform::asked.at(0).close, QStringLiteral("Restart later"));
    EXPECT_EQ(stored(QStringLiteral("UseVerticalTabs")), QJsonValue(true));
    // Lets queued work run first, so a start that was merely delayed would show up in the empty
    // check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_started.isEmpty());
    EXPECT_FALSE(Ui::App::instance()->closeAllowed());

    // A start that fails keeps the program running.
    m_startWorks = false;
    ScriptedGenericDialogPlatform::answer = IDialogResult::Primary;
    clickOnPage(QStringLiteral("CrashReport"));
    ASSERT_TRUE(MainWindowHarness::waitFor([this] { return m_started.size() == 1; }));
    EXPECT_EQ(ScriptedGenericDialogPlatform::asked.at(1).title, QStringLiteral("Toggle error and crash logs reporting?"));
    // The new value stays stored although the restart failed; only the restart is given up.
    EXPECT_EQ(stored(QStringLiteral("CrashReporting")), QJsonValue(false));
    // closing() has to fall back to false, otherwise the program would stay halfway through its
    // shutdown.
    ASSERT_TRUE(MainWindowHarness::waitFor([] { return !Ui::App::instance()->closing(); }));
    EXPECT_FALSE(Ui::App::instance()->closeAllowed());

    // "Yes, restart": the session saved, the same program started with the same arguments, the window closed.
    m_startWorks = true;
    clickOnPage(QStringLiteral("CrashReport"));
    ASSERT_TRUE(MainWindowHarness::waitFor([] { return Ui::App::instance()->closeAllowed(); }));
    // Two in total: the failed start from before and this one. The declined notice added none.
    ASSERT_EQ(m_started.size(), 2);
    // mid(1) drops the program name that leads the arguments, and the full file path takes its
    // place: {"app", "-x"} becomes {path, "-x"}.
    EXPECT_EQ(m_started.at(1), QStringList{QCoreApplication::applicationFilePath()} + arguments.mid(1));
    EXPECT_EQ(stored(QStringLiteral("CrashReporting")), QJsonValue(true));
    // The path is optional, so it is asserted before being dereferenced.
    const std::optional<QString> session = m_session->sessionPath(m_settings->profile()->uid());
    ASSERT_TRUE(session.has_value());
    EXPECT_TRUE(QFileInfo::exists(*session)) << "the session was saved first";
}

TEST_F(GeneralPageTest, TheCachingModeKeepsItsNewValueOnlyWhenTheUserConfirms)
{
    ASSERT_TRUE(openGeneral());
    const int tabsBefore = m_tabs->tabItems().size();

    // First the refusal: the switch is clicked on, the dialog is not confirmed, and switch, file
    // and tabs must all end as they were.
    ScriptedGenericDialogPlatform::answer = IDialogResult::None;
    clickOnPage(QStringLiteral("IncrementalCaching"));
    ASSERT_TRUE(MainWindowHarness::waitFor([this] { return !checked(QStringLiteral("IncrementalCaching")); }));
    // Setting the switch back changes its value again, which must not count as a second request
    // and open another dialog.
    EXPECT_EQ(ScriptedGenericDialogPlatform::asked.size(), 1) << "the switch going back asks nothing";
    EXPECT_EQ(ScriptedGenericDialogPlatform::asked.at(0).close, QStringLiteral("Cancel"));
    EXPECT_EQ(stored(QStringLiteral("UseIncrementalCaching")), QJsonValue(false));
    EXPECT_EQ(m_tabs->tabItems().size(), tabsBefore);
    EXPECT_TRUE(ScriptedGenericDialogPlatform::pages.isEmpty());

    ScriptedGenericDialogPlatform::answer = IDialogResult::Primary;
    clickOnPage(QStringLiteral("IncrementalCaching"));
    ASSERT_TRUE(MainWindowHarness::waitFor([] { return !ScriptedGenericDialogPlatform::pages.isEmpty(); }));
    // One dialog for each of the two clicks, the confirmed one included.
    EXPECT_EQ(ScriptedGenericDialogPlatform::asked.size(), 2);
    EXPECT_EQ(stored(QStringLiteral("UseIncrementalCaching")), QJsonValue(true));
    // Confirming closes every tab and leads to the loading page, unlike the refusal, which left
    // the tab count alone.
    EXPECT_TRUE(m_tabs->tabItems().isEmpty());
    EXPECT_EQ(ScriptedGenericDialogPlatform::pages.at(0),
              (std::pair<Pages, PagesTransition>{Pages::Loading, PagesTransition::DrillIn}));
}

TEST_F(GeneralPageTest, TheThumbnailCacheIsMeasuredOnArrivalAndClearedByTheButton)
{
    const QString folder = Service::resolve<ImagesService>()->thumbnailFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The file has to be there before the page opens, because the measurement starts on arrival.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/ab/abcdef")));
    QFile file(folder + QStringLiteral("/ab/abcdef/0.cache"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(700, 'x'));
    // Closing flushes the 700 bytes to disk; before that the measured size could be smaller.
    file.close();

    ASSERT_TRUE(openGeneral());
    const auto model = Service::resolve<SettingsPageViewModel>();
    // At least 700, not exactly, so other files already in the folder do not fail the test.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return model->thumbnailCacheSize() >= 700; }));
    clickOnPage(QStringLiteral("ClearThumbnailCache"));
    // Both parts matter: the size can reach 0 while the work is still marked as running, and the
    // button and text are checked only after it ends.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return model->thumbnailCacheSize() == 0 && !model->progressCache(); }));
    EXPECT_EQ(pageItem(QStringLiteral("ThumbnailCacheSize"))->property("text").toString(), QStringLiteral("Size 0 bytes"));
    EXPECT_TRUE(pageItem(QStringLiteral("ClearThumbnailCache"))->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(file.fileName()));
}

TEST_F(GeneralPageTest, AThumbnailFolderThatCannotBeReadIsANotificationAndTheButtonComesBack)
{
    const QString folder = Service::resolve<ImagesService>()->thumbnailFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The folder has to go first, since a file cannot be created at a path that a directory
    // occupies.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)) << "a file where the folder should be";
    blocker.close();

    ASSERT_TRUE(openGeneral());
    // Other notifications may arrive as well, so the list is searched by title instead of
    // expecting a position or a count.
    ASSERT_TRUE(MainWindowHarness::waitFor([this] {
        for (const SeenNotification &seen : m_notifications)
            if (seen.notification.title == QStringLiteral("Thumbnail cache"))
                return true;
        return false;
    }));
    // The failure must end the progress state too, or the button would stay disabled after the
    // notification.
    EXPECT_TRUE(pageItem(QStringLiteral("ClearThumbnailCache"))->isEnabled());
    // Frees the path again, so a folder can be created there.
    QFile::remove(folder);
}

TEST_F(GeneralPageTest, TheSortRowStoresTheNamespacePickedAndItsClearButtonStoresTitle)
{
    ASSERT_TRUE(openGeneral());
    const auto model = Service::resolve<SettingsPageViewModel>();
    // The list of namespaces can be empty; then there is nothing to pick, and only the clear
    // button is checked.
    if (!model->sortBy().isEmpty()) {
        pick(QStringLiteral("SortByComboBox"), 0);
        // Index 0 must store the first namespace's own text, not the index, unlike the combos that
        // store a number.
        EXPECT_EQ(stored(QStringLiteral("SortByDefault")), QJsonValue(model->sortBy().at(0)));
    }
    clickOnPage(QStringLiteral("ClearSortBy"));
    // The setting holds the lower-case "title" while the box displays "Title", so the stored value
    // and the shown text are checked apart.
    EXPECT_EQ(m_settings->sortByDefault(), QStringLiteral("title"));
    EXPECT_EQ(pageItem(QStringLiteral("SortByComboBox"))->property("displayText").toString(), QStringLiteral("Title"));
}

} // namespace
} // namespace Tavrel::Testing
