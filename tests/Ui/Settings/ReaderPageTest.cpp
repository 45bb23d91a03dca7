/*
 * Drives the reader settings page in a connected main window and checks its controls by object
 * name against the stored settings, the state of neighbouring controls and, in one test, the
 * archives opened afterwards. A test opens the page through openReader() before it looks anything
 * up, acts as a user would or raises the control's signal itself, then compares with stored(). The
 * bookmark synchronization switch is kept in the profile, so storedProfile() reads it back from
 * the profiles file. The one test that opens archives lets go of the settings page before each of
 * them.
 */
#include "Shared/Models/Enums.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/ViewModels/ArchivePageViewModel.h"
#include "Shared/ViewModels/SettingsPageViewModel.h"
#include "Ui/App.h"
#include "Ui/Views/Tabs/ArchiveTab.h"
#include "Ui/Views/Tabs/Content/ArchiveTabContent.h"
#include "tests/Ui/Settings/ConnectedSettingsPageFixture.h"

#include <QColor>
#include <QJsonArray>

#include <utility>

namespace Tavrel::Testing {
namespace {

class ReaderPageTest : public ConnectedSettingsPageFixture
{
protected:
    bool openReader() { return openPage("Reader", QStringLiteral("ReaderSettingsPage")); }

    // A name that finds no item reads as disabled, so a false answer alone does not prove that the
    // control exists.
    [[nodiscard]] bool enabled(const QString &name) const
    {
        QQuickItem *item = pageItem(name);
        return item && item->isEnabled();
    }

    // The archive's tab opened as the lists open it, with six pages, once its page list is there.
    Ui::Views::Tabs::ArchiveTab *openArchive(int index)
    {
        const QString id = m_server->library().archives().at(index).id;
        // Set before the record is fetched and the tab opened, so that the page list counted below
        // has six rows.
        m_server->library().updateArchive(id, [](Tools::FakeArchive &archive) { archive.pageCount = 6; });
        const auto record = Shared::Services::Service::resolve<Shared::Services::ArchivesService>()->getArchive(id);
        // EXPECT and a null return rather than ASSERT, because an ASSERT macro can only leave a
        // function that returns void.
        EXPECT_TRUE(record.has_value()) << id.toStdString();
        if (!record)
            return nullptr;
        m_tabs->openTab(Shared::Models::Tab::Archive, true,
                        {QVariant::fromValue(*record), QVariant::fromValue(QList<Shared::Models::Main::Archive>())});
        Ui::Views::Tabs::ArchiveTab *opened = nullptr;
        // The tab is looked up anew on each pass, since it may not be there on the first ones; a
        // null from the cast just means another pass. After a timeout the failure is recorded and
        // the last lookup is still returned.
        EXPECT_TRUE(spinUntil([&] {
            opened = dynamic_cast<Ui::Views::Tabs::ArchiveTab *>(
                m_tabs->getTabFromId(QStringLiteral("Archive_") + id).get());
            return opened && opened->content()->firstLoadDone()
                && opened->content()->data()->archiveImages()->rowCount() == 6;
        })) << id.toStdString();
        return opened;
    }

    // The reader's background in the tab's view.
    [[nodiscard]] QColor readerBackground(Ui::Views::Tabs::ArchiveTab *tab) const
    {
        // Each open archive has a view of the same object name, so the view is told apart by the
        // content object it shows.
        QQuickItem *view = findItemWhere(window()->contentItem(), [tab](QQuickItem *item) {
            return item->objectName() == QLatin1String("ArchiveTabContent")
                && item->property("content").value<QObject *>() == tab->content();
        });
        QQuickItem *background = view ? findItem(view, QStringLiteral("ReaderBackground")) : nullptr;
        // An invalid QColor has the rgba() of opaque black, so this fallback can only be told from
        // a real background when the expected colour is not black.
        return background ? background->property("color").value<QColor>() : QColor();
    }

    // The profiles file's entry for the current profile.
    [[nodiscard]] QJsonObject storedProfile() const
    {
        QFile file(m_settings->profilesPathLocation());
        // An unreadable file gives an empty object, whose values are undefined and so equal
        // neither true nor false in a comparison.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        // The profiles may be the file's root array or sit under "Profiles" in a root object; both
        // forms are read.
        const QJsonArray profiles = document.isArray() ? document.array() : document.object().value(QStringLiteral("Profiles")).toArray();
        for (const QJsonValue &profile : profiles)
            if (profile.toObject().value(QStringLiteral("uid")).toString() == m_settings->profile()->uid())
                return profile.toObject();
        return {};
    }
};

TEST_F(ReaderPageTest, AFreshInstallationShowsTheDefaultsAndOpeningThePageWritesNoFile)
{
    // Taken before the page opens, so that a write caused by merely building its controls shows in
    // the comparison at the end.
    const QByteArray before = settingsFiles();
    ASSERT_TRUE(openReader());
    // The categories come from the server after the page is up. Without this wait the checks for
    // stray writes and requests could pass before the list was ever refreshed.
    ASSERT_TRUE(MainWindowHarness::waitFor([] { return !Shared::Services::Service::resolve<Shared::ViewModels::SettingsPageViewModel>()->categories().isEmpty(); }));

    EXPECT_FALSE(checked(QStringLiteral("OpenReader")));
    EXPECT_EQ(pageItem(QStringLiteral("ClearNew"))->property("currentIndex").toInt(), 0);
    EXPECT_FALSE(pageItem(QStringLiteral("ClearNewExpander"))->property("expanded").toBool());
    EXPECT_FALSE(enabled(QStringLiteral("ClearOnLastPage")));
    EXPECT_EQ(pageItem(QStringLiteral("KeyboardScroll"))->property("value").toInt(), 200);
    EXPECT_TRUE(checked(QStringLiteral("ShowMap")));
    EXPECT_EQ(pageItem(QStringLiteral("DefaultZoomText"))->property("text").toString(), QStringLiteral("100%"));
    // The lower bound is 100 while the vertical reader is off; the next test sees it drop to 50
    // when it is on.
    EXPECT_EQ(pageItem(QStringLiteral("DefaultZoom"))->property("from").toInt(), 100);
    EXPECT_TRUE(checked(QStringLiteral("ReaderAnimations")));
    EXPECT_TRUE(checked(QStringLiteral("ReaderImageSetBuilder")));
    EXPECT_EQ(pageItem(QStringLiteral("ReaderBackgroundPicker"))->property("color").value<QColor>(), QColor(Qt::black));
    EXPECT_TRUE(checked(QStringLiteral("BookmarkReminder")));
    EXPECT_FALSE(checked(QStringLiteral("ReminderModeAll")));
    EXPECT_TRUE(checked(QStringLiteral("ReminderModeNew")));
    EXPECT_TRUE(checked(QStringLiteral("RemoveBookmark")));
    EXPECT_TRUE(enabled(QStringLiteral("BookmarkCategory"))) << "the fake server is new enough and has the key";
    EXPECT_EQ(settingsFiles(), before);
    for (const Tools::FakeRequest &request : m_server->http().requestLog())
        EXPECT_FALSE(request.method == "PUT" && request.path.startsWith(QStringLiteral("/api/categories/bookmark_link")))
            << "refreshing the list tells the server nothing";

    saveGrabs(QStringLiteral("Reader"));
}

TEST_F(ReaderPageTest, SwitchesStoreTheUsersFlipAndTheVerticalReaderDisablesWhatItIgnores)
{
    ASSERT_TRUE(openReader());
    // UseVerticalReader comes last because it disables several of the switches before it, which
    // could then no longer be flipped by a click.
    expectSwitchesStoreTheirFlip({"OpenReader", "ShowMap", "ScrollToChangePage", "ReadRTL", "ReaderAnimations",
                                  "FitToWidth", "TwoPages", "ReaderImageSetBuilder", "UseReaderBackground",
                                  "BookmarkReminder", "RemoveBookmark", "OpenPrevOrNext", "UseVerticalReader"});
    // The vertical reader is on now.
    for (const char *name : {"ReadRTL", "ScrollToChangePage", "FitToWidth", "TwoPages", "OpenPrevOrNext",
                             "ReaderImageSetBuilder", "FitScaleLimit"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(enabled(QString::fromLatin1(name)));
    }
    EXPECT_EQ(pageItem(QStringLiteral("DefaultZoom"))->property("from").toInt(), 50);
    EXPECT_TRUE(enabled(QStringLiteral("ShowMap")));
}

TEST_F(ReaderPageTest, TheMarkAsReadModeOpensItsOptionsOnlyForCustom)
{
    ASSERT_TRUE(openReader());
    // Index 2 is the custom mode and is stored as the number itself. It unfolds the expander and
    // enables the options inside, which index 1 below undoes.
    pick(QStringLiteral("ClearNew"), 2);
    EXPECT_EQ(stored(QStringLiteral("ClearNew")), QJsonValue(2));
    EXPECT_TRUE(pageItem(QStringLiteral("ClearNewExpander"))->property("expanded").toBool());
    ASSERT_TRUE(enabled(QStringLiteral("ClearAtLeast10")));
    clickOnPage(QStringLiteral("ClearAtLeast10"));
    EXPECT_EQ(stored(QStringLiteral("ClearAtLeast10")), QJsonValue(true));

    pick(QStringLiteral("ClearNew"), 1);
    EXPECT_FALSE(pageItem(QStringLiteral("ClearNewExpander"))->property("expanded").toBool());
    EXPECT_FALSE(enabled(QStringLiteral("ClearAtLeast10")));
    EXPECT_TRUE(checked(QStringLiteral("ClearAtLeast10"))) << "a disabled option keeps its value";
}

TEST_F(ReaderPageTest, TheScrollingDistanceStepsBy20AndStaysAtLeast1)
{
    ASSERT_TRUE(openReader());
    clickOnPage(QStringLiteral("NumberBoxUp"));
    // One step up from the default: 200 + 20 = 220.
    EXPECT_EQ(stored(QStringLiteral("KeyboardScroll")), QJsonValue(220));
    QQuickItem *text = pageItem(QStringLiteral("NumberBoxText"));
    ASSERT_NE(text, nullptr);
    text->setProperty("text", QStringLiteral("-40"));
    // Setting the text from code does not count as finished editing, so the signal is raised by
    // hand. The -40 is then raised to the minimum of 1, both in the setting and in the box.
    QMetaObject::invokeMethod(text, "editingFinished");
    EXPECT_EQ(stored(QStringLiteral("KeyboardScroll")), QJsonValue(1));
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("1"));
    // At the minimum there is no step down left.
    EXPECT_FALSE(enabled(QStringLiteral("NumberBoxDown")));
}

TEST_F(ReaderPageTest, ThePickedBackgroundIsStoredByNameOrEightDigitsAndShownAtOnce)
{
    ASSERT_TRUE(openReader());
    QQuickItem *picker = pageItem(QStringLiteral("ReaderBackgroundPicker"));
    ASSERT_NE(picker, nullptr);
    // Red at 60% value, opaque: a colour without a name.
    QMetaObject::invokeMethod(picker, "pick", Q_ARG(double, 0.0), Q_ARG(double, 1.0), Q_ARG(double, 0.6), Q_ARG(double, 1.0));
    // The alpha comes first in the eight digits. A value of 0.6 gives 0.6 * 255 = 153 = 0x99 for
    // red, so the opaque colour is ff 99 00 00.
    EXPECT_EQ(stored(QStringLiteral("ReaderBackground")), QJsonValue(QStringLiteral("#ff990000")));
    EXPECT_EQ(Ui::App::instance()->customReaderBackground().rgba(), qRgba(0x99, 0, 0, 0xff));

    QMetaObject::invokeMethod(picker, "pick", Q_ARG(double, 0.0), Q_ARG(double, 0.0), Q_ARG(double, 0.0), Q_ARG(double, 1.0));
    // A value of 0 is black, which has a name, and the name is stored in place of the digits.
    EXPECT_EQ(stored(QStringLiteral("ReaderBackground")), QJsonValue(QStringLiteral("Black")));
    EXPECT_EQ(Ui::App::instance()->customReaderBackground().rgba(), qRgba(0, 0, 0, 0xff));

    // A damaged value shows black, without a warning.
    m_settings->setReaderBackground(QStringLiteral("#12345"));
    // Five digits make no colour. The value is put into the settings directly, so the picker has
    // to follow the setting and not a pick of its own.
    EXPECT_EQ(picker->property("color").value<QColor>().rgba(), qRgba(0, 0, 0, 0xff));
    m_settings->setReaderBackground(QStringLiteral("#8000ff00"));
    // Alpha first again: 80 is the alpha, 00 red, ff green and 00 blue.
    EXPECT_EQ(picker->property("color").value<QColor>().rgba(), qRgba(0, 0xff, 0, 0x80));
}

TEST_F(ReaderPageTest, SynchronizingBookmarksIsWrittenIntoTheProfile)
{
    ASSERT_TRUE(openReader());
    // Read first and compared by its negation, so the test holds whichever value the profile
    // starts with.
    const bool before = m_settings->profile()->synchronizeBookmarks();
    clickOnPage(QStringLiteral("SynchronizeBookmarks"));
    EXPECT_EQ(m_settings->profile()->synchronizeBookmarks(), !before);
    // The click changes the profile in memory; the file is written by a separate save, which is
    // run to its end here before the file is read.
    runTask(m_settings->flushProfileSave());
    EXPECT_EQ(storedProfile().value(QStringLiteral("_synchronizeBookmarks")), QJsonValue(!before));

    // A change made elsewhere shows.
    m_settings->profile()->setSynchronizeBookmarks(before);
    EXPECT_EQ(checked(QStringLiteral("SynchronizeBookmarks")), before);
}

// What the page stores is what the next archive opened reads with: right to left, two pages a spread in the
// plain read order, fitted to the width up to the limit picked, at the zoom picked, on the picked background;
// then the vertical reader.
TEST_F(ReaderPageTest, TheOptionsChangeTheNextArchiveOpened)
{
    ASSERT_TRUE(openReader());
    // The flip turns ReaderImageSetBuilder off and the other four on, which is what the view model
    // is checked for further down.
    expectSwitchesStoreTheirFlip({"ReadRTL", "TwoPages", "ReaderImageSetBuilder", "FitToWidth", "UseReaderBackground"});
    for (const auto &[slider, value] : {std::pair{"DefaultZoom", 250}, std::pair{"FitScaleLimit", 300}}) {
        QQuickItem *moved = pageItem(QString::fromLatin1(slider));
        ASSERT_NE(moved, nullptr);
        moved->setProperty("value", value);
        // A value set from code is not a user's move, so the signal is raised by hand to make the
        // page store it.
        QMetaObject::invokeMethod(moved, "moved");
        EXPECT_EQ(stored(QString::fromLatin1(slider)), QJsonValue(value)) << slider;
    }
    QQuickItem *picker = pageItem(QStringLiteral("ReaderBackgroundPicker"));
    ASSERT_NE(picker, nullptr);
    QMetaObject::invokeMethod(picker, "pick", Q_ARG(double, 0.0), Q_ARG(double, 1.0), Q_ARG(double, 0.6), Q_ARG(double, 1.0));
    // The page goes before the archive opens, so the reader has to take its options from what was
    // stored.
    m_stack.reset();

    Ui::Views::Tabs::ArchiveTab *tab = openArchive(0);
    ASSERT_NE(tab, nullptr);
    Shared::ViewModels::ArchivePageViewModel *data = tab->content()->data();
    EXPECT_TRUE(data->readRtl());
    EXPECT_TRUE(data->twoPages());
    EXPECT_FALSE(data->setBuilder());
    EXPECT_TRUE(data->fitToWidth());
    EXPECT_EQ(data->zoomValue(), 250);
    EXPECT_EQ(data->fitScaleLimit(), 300);
    // Index 1 is the second page. With the set builder off the spread starts at the page clicked,
    // so it pairs indexes 1 and 2, and reading right to left puts the lower index on the right.
    tab->content()->imagesGridItemClick(1);
    ASSERT_TRUE(spinUntil([&] { return data->showReader() && data->readerContent().has_value(); }));
    // The second and third pages, the third on the left.
    const auto pages = data->archiveImages()->items();
    const Shared::ViewModels::ReaderImageSet spread = *data->readerContent();
    EXPECT_TRUE(spread.twoPages);
    EXPECT_EQ(spread.rightImage, pages.at(1).image);
    EXPECT_EQ(spread.leftImage, pages.at(2).image);
    EXPECT_EQ(readerBackground(tab).rgba(), qRgba(0x99, 0, 0, 0xff));

    ASSERT_TRUE(openReader());
    clickOnPage(QStringLiteral("UseVerticalReader"));
    EXPECT_EQ(stored(QStringLiteral("UseVerticalReader")), QJsonValue(true));
    m_stack.reset();
    // A second archive, because the tab's id is built from the archive's id and the first one
    // still has its tab.
    Ui::Views::Tabs::ArchiveTab *stacked = openArchive(1);
    ASSERT_NE(stacked, nullptr);
    EXPECT_TRUE(stacked->content()->data()->useVerticalReader());
    // TwoPages is still on from above. Pairing six pages would give fewer than six entries, so a
    // count of six shows that the strip ignores it.
    ASSERT_TRUE(spinUntil([&] { return stacked->content()->data()->archiveImagesReader()->count() == 6; }))
        << "the strip has a spread a page, two pages or not";
}

TEST_F(ReaderPageTest, CheckingAReminderModeStoresIt)
{
    ASSERT_TRUE(openReader());
    clickOnPage(QStringLiteral("ReminderModeAll"));
    // All is stored as 0. New was checked by default, so the checks below also show that the two
    // modes exclude each other.
    EXPECT_EQ(stored(QStringLiteral("BookmarkReminderMode")), QJsonValue(0));
    EXPECT_TRUE(checked(QStringLiteral("ReminderModeAll")));
    EXPECT_FALSE(checked(QStringLiteral("ReminderModeNew")));
}

} // namespace
} // namespace Tavrel::Testing
