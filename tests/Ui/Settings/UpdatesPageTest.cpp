#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/SettingsPageViewModel.h"
#include "Ui/Services/NightlyAppImageUpdatesService.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Ui/Settings/ConnectedSettingsPageFixture.h"
#include "tools/FakeServer/FakeUpdateFeed.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Version;
using Shared::ViewModels::SettingsPageViewModel;
using Tools::FakeUpdateFeed;

// The Updates page over the program's window with the desktop's own updater: the nightly feed and the release
// notes of the maker's update web service are both fakes on this machine.
class UpdatesPageTest : public ConnectedSettingsPageFixture
{
protected:
    // The base registers its services first, because the updater registered here has to take the
    // place of an earlier registration. The web service's address is read at this point, so
    // m_server must exist by the time services are configured.
    void configure(Shared::Services::ServiceCollection &services) override
    {
        using namespace Shared::Services;
        ConnectedSettingsPageFixture::configure(services);
        const QUrl notes = m_server->baseUrl();
        // The address is captured by value: the factory can run after this function has returned,
        // when a reference to the local would dangle.
        services.replaceSingleton<UpdatesService>([notes](ServiceProvider &provider) {
            return std::make_shared<Ui::Services::NightlyAppImageUpdatesService>(
                provider.resolve<PlatformService>(), provider.resolve<ISettingsStorageService>(),
                provider.resolve<SettingsService>(), notes);
        });
    }

    void SetUp() override
    {
        RecordingDesktopPlatform::programVersion = Version(1, 2, 0, 0);
        m_feed = std::make_unique<FakeUpdateFeed>();
        ASSERT_TRUE(m_feed->start());
        ConnectedSettingsPageFixture::SetUp();
        // A failed ASSERT in the base returns from the base's function alone; without this check
        // the next line could use an m_settings that was not set.
        if (HasFatalFailure())
            return;
        m_settings->setUpdateFeedAddress(m_feed->baseUrl().toString());
    }

    // The environment belongs to the whole process, so an APPIMAGE set by one test would reach the
    // next one; unsetting it does no harm where it was not set. The feed goes last, so it can
    // still answer while the base takes its parts down.
    void TearDown() override
    {
        qunsetenv("APPIMAGE");
        ConnectedSettingsPageFixture::TearDown();
        m_feed.reset();
    }

    // Changes one field in a copy of the current options, so other settings, such as a wrong
    // digest, survive the call.
    void setFeedVersion(const QByteArray &version)
    {
        FakeUpdateFeed::Options options = m_feed->options();
        options.version = version;
        m_feed->setOptions(options);
    }

    void addNotes(const QString &version, const QString &name, const QString &content)
    {
        Tools::UpdateRoutes::Options routes = m_updateRoutes->options();
        routes.changelogs.insert(version, {name, content});
        m_updateRoutes->setOptions(routes);
    }

    [[nodiscard]] static SettingsPageViewModel &model()
    {
        return *Shared::Services::Service::resolve<SettingsPageViewModel>();
    }

    // Presses "Check for updates" and waits until what the check shows has come.
    void check(const std::function<bool()> &shown)
    {
        clickOnPage(QStringLiteral("CheckButton"));
        // The condition should still be false before the press, or the wait ends at once and
        // proves nothing about the check.
        ASSERT_TRUE(MainWindowHarness::waitFor(shown));
    }

    // Looks at the item and at its parents up to the root, so an item inside a hidden row counts
    // as hidden. Opacity plays no part: an item that is still fading in already counts as shown.
    [[nodiscard]] bool shownOnPage(const QString &name) const
    {
        QQuickItem *item = pageItem(name);
        for (; item; item = item->parentItem()) {
            if (!item->isVisible())
                return false;
        }
        return true;
    }

    [[nodiscard]] QString text(const QString &name) const
    {
        QQuickItem *item = pageItem(name);
        return item ? item->property("text").toString() : QString();
    }

    // Rows slide to their places when others show or hide: until each shown row stands right under the one
    // before it, as the group lays them out.
    [[nodiscard]] bool rowsInPlace() const
    {
        QQuickItem *rows = pageItem(QStringLiteral("GroupRows"));
        if (!rows)
            return false;
        // A negative bottom means that no shown row has been met yet, so the first one may stand
        // anywhere.
        qreal bottom = -1;
        for (QQuickItem *row : rows->childItems()) {
            if (!row->isVisible())
                continue;
            // With a spacing of 4, a row from 0 to 48 wants the next one at 52; one found at 60 is
            // still sliding and the answer is false. Hidden rows are passed over and leave no gap
            // to account for. The fuzzy comparison forgives rounding in the positions.
            const QRectF at = row->mapRectToItem(rows, QRectF(0, 0, row->width(), row->height()));
            if (bottom >= 0 && !qFuzzyCompare(at.top(), bottom + rows->property("spacing").toReal()))
                return false;
            bottom = at.bottom();
        }
        return true;
    }

    // Reads the text of the rendered document, not its source. Formatting is lost in plain text,
    // so a tag such as <b> turns up here just when it was kept as characters.
    [[nodiscard]] QString notesShown() const
    {
        QQuickItem *viewer = pageItem(QStringLiteral("ChangelogViewer"));
        auto *document = viewer ? viewer->property("textDocument").value<QQuickTextDocument *>() : nullptr;
        return document ? document->textDocument()->toPlainText() : QString();
    }

    [[nodiscard]] QString notesTitle() const
    {
        QQuickItem *expander = pageItem(QStringLiteral("ChangelogExpander"));
        return expander ? expander->property("title").toString() : QString();
    }

    // Made anew for each test, so its request count starts from zero.
    std::unique_ptr<FakeUpdateFeed> m_feed;
};

TEST_F(UpdatesPageTest, NoUpdateShowsTheCheckRowOnlyAndTheSwitchStoresAutoUpdate)
{
    setFeedVersion("1.2.0.0");
    ASSERT_TRUE(openPage("Updates", QStringLiteral("UpdatesPage")));
    // The feed offers the version already running, so the page has no new row to wait for. The
    // feed's own counters tell instead when the one request has been answered.
    check([this] { return m_feed->http().stats().requests == 1 && m_feed->http().stats().inFlightRequests == 0; });
    // The answer may have left the feed while its events still wait on the page's side; they are
    // handled before the rows are compared.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownOnPage(QStringLiteral("AutoUpdateRow")));
    EXPECT_TRUE(shownOnPage(QStringLiteral("NotFoundRow")));
    EXPECT_EQ(text(QStringLiteral("CheckButton")), QStringLiteral("Check for updates"));
    EXPECT_FALSE(shownOnPage(QStringLiteral("ChangelogExpander")));
    EXPECT_FALSE(shownOnPage(QStringLiteral("InstallPanel")));
    EXPECT_FALSE(shownOnPage(QStringLiteral("UpdateInfoBar")));
    // The desktop's updater installs by itself: the switch is there to be used.
    EXPECT_TRUE(pageItem(QStringLiteral("AutoUpdate"))->isEnabled());
    expectSwitchesStoreTheirFlip({"AutoUpdate", "AutoUpdate"});
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(UpdatesPageTest, AnUnreachableFeedOpensTheBarWithItsCodeAndTheNextCheckClosesIt)
{
    setFeedVersion("1.2.0.0");
    // Starting a server and stopping it again yields a well-formed address on this machine where
    // nothing listens any more.
    Tools::FakeHttpServer gone;
    ASSERT_TRUE(gone.start());
    const QString unreachable = gone.baseUrl().toString();
    gone.stop();
    m_settings->setUpdateFeedAddress(unreachable);
    ASSERT_TRUE(openPage("Updates", QStringLiteral("UpdatesPage")));

    check([this] { return shownOnPage(QStringLiteral("UpdateInfoBar")); });
    EXPECT_FALSE(text(QStringLiteral("InfoBarTitle")).isEmpty());
    EXPECT_EQ(text(QStringLiteral("InfoBarMessage")), QStringLiteral("Error code 0x5"));
    EXPECT_FALSE(shownOnPage(QStringLiteral("InfoBarCloseButton"))) << "the user cannot close it";
    EXPECT_TRUE(shownOnPage(QStringLiteral("AutoUpdateRow")));
    // The check row stays after an error, which leaves the button in place for the second check
    // below.
    EXPECT_TRUE(shownOnPage(QStringLiteral("NotFoundRow")));
    EXPECT_FALSE(shownOnPage(QStringLiteral("InstallPanel")));

    m_settings->setUpdateFeedAddress(m_feed->baseUrl().toString());
    check([this] { return !shownOnPage(QStringLiteral("UpdateInfoBar")); });
    EXPECT_TRUE(shownOnPage(QStringLiteral("NotFoundRow")));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// A found update: the notes the web service has for its version, or, when it has none, the version found with
// a plain word and no error.
struct FoundCase
{
    // Becomes the end of the test's name, so it has to be unique among the cases and made of
    // letters, digits or underscores.
    const char *name;
    QByteArray version;
    const char *title;
    // A fragment looked for within the notes shown, not their whole text.
    const char *notes;
};

// The base is already a test fixture, so just the parameter interface is added; deriving from
// TestWithParam as well would bring in a second Test base.
class UpdatesPageFoundTest : public UpdatesPageTest, public ::testing::WithParamInterface<FoundCase>
{
};

TEST_P(UpdatesPageFoundTest, ShowsTheNotesAndTheInstallPanelInPlaceOfTheCheckRow)
{
    const FoundCase &found = GetParam();
    addNotes(QStringLiteral("1.3.0.0"), QStringLiteral("Tavrel 1.3"),
             QStringLiteral("## Fixes\n- Pages load again.\n\n<b>raw</b>"));
    setFeedVersion(found.version);
    ASSERT_TRUE(openPage("Updates", QStringLiteral("UpdatesPage")));

    check([this] { return shownOnPage(QStringLiteral("ChangelogExpander")); });
    EXPECT_EQ(notesTitle(), QString::fromLatin1(found.title));
    EXPECT_TRUE(notesShown().contains(QString::fromLatin1(found.notes))) << notesShown().toStdString();
    EXPECT_TRUE(pageItem(QStringLiteral("ChangelogExpander"))->property("expanded").toBool());
    EXPECT_FALSE(shownOnPage(QStringLiteral("NotFoundRow")));
    EXPECT_TRUE(shownOnPage(QStringLiteral("InstallPanel")));
    EXPECT_EQ(pageItem(QStringLiteral("UpdateProgress"))->property("value").toDouble(), 0.0);
    EXPECT_TRUE(pageItem(QStringLiteral("InstallButton"))->isEnabled());
    EXPECT_EQ(text(QStringLiteral("InstallButton")), QStringLiteral("Download and install"));
    EXPECT_FALSE(shownOnPage(QStringLiteral("UpdateInfoBar")));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// The last argument names the cases, so a failure reads as ".../WithoutNotes" and not as ".../2".
INSTANTIATE_TEST_SUITE_P(Notes, UpdatesPageFoundTest,
                         ::testing::Values(FoundCase{"WithNotes", "1.3.0.0", "Tavrel 1.3", "Pages load again."},
                                           // Raw HTML in the notes stays text.
                                           FoundCase{"RawHtmlAsText", "1.3.0.0", "Tavrel 1.3", "<b>raw</b>"},
                                           FoundCase{"WithoutNotes", "1.4.0.0", "Version 1.4.0.0",
                                                     "Release notes unavailable"}),
                         [](const ::testing::TestParamInfo<FoundCase> &param) { return std::string(param.param.name); });

TEST_F(UpdatesPageTest, AFailedInstallationOpensTheBarAndGivesTheButtonBack)
{
    const QString program = QDir(testHome()).filePath(QStringLiteral("Tavrel.AppImage"));
    // Stands in for the installed program; the same bytes are compared at the end to show that the
    // failed installation left the file as it was.
    const QByteArray running = FakeUpdateFeed::appImage(QByteArrayLiteral("running"));
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(running);
    }
    // An AppImage finds its own file through this variable, so it has to be set before the
    // installation starts.
    qputenv("APPIMAGE", program.toUtf8());
    // The feed's version is left at its default, and the wait for the install panel relies on that
    // being newer than 1.2.0.0.
    FakeUpdateFeed::Options options = m_feed->options();
    options.wrongDigest = true;
    m_feed->setOptions(options);
    ASSERT_TRUE(openPage("Updates", QStringLiteral("UpdatesPage")));
    check([this] { return shownOnPage(QStringLiteral("InstallPanel")); });

    clickOnPage(QStringLiteral("InstallButton"));
    // Tested right after the click with no wait between, so the button has to go dead as the
    // installation starts, not when it ends.
    EXPECT_FALSE(pageItem(QStringLiteral("InstallButton"))->isEnabled()) << "one installation at a time";
    ASSERT_TRUE(MainWindowHarness::waitFor([this] { return shownOnPage(QStringLiteral("UpdateInfoBar")); }));
    // Only the beginning is compared, since the text goes on with the hash that was found.
    EXPECT_TRUE(text(QStringLiteral("InfoBarTitle")).startsWith(QStringLiteral("Hash mismatch. Got ")));
    EXPECT_EQ(text(QStringLiteral("InfoBarMessage")), QStringLiteral("Error code 0x1"));
    EXPECT_TRUE(pageItem(QStringLiteral("InstallButton"))->isEnabled());
    EXPECT_TRUE(shownOnPage(QStringLiteral("InstallPanel")));
    // The progress stays where the installation stopped and does not fall back to 0.
    EXPECT_DOUBLE_EQ(pageItem(QStringLiteral("UpdateProgress"))->property("value").toDouble(), 0.4);
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), running);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(UpdatesPageTest, AnUpdateWithItsNotesIsGrabbedInBothThemes)
{
    addNotes(QStringLiteral("1.3.0.0"), QStringLiteral("Tavrel 1.3"),
             QStringLiteral("## What's new\n- Pages of JPEG XL archives load faster.\n- The reader remembers the "
                            "zoom of each archive.\n\n## Fixes\n- Bookmarks no longer lose their page after a "
                            "restart."));
    setFeedVersion("1.3.0.0");
    ASSERT_TRUE(openPage("Updates", QStringLiteral("UpdatesPage")));
    check([this] { return shownOnPage(QStringLiteral("ChangelogExpander")); });
    // A grab taken while rows still slide would show them between two places.
    ASSERT_TRUE(MainWindowHarness::waitFor([this] { return rowsInPlace(); }));
    // The pointer off the rows: the expander now stands where the check button was pressed.
    QTest::mouseMove(window(), QPoint(4, window()->height() - 4));
    // The header learns that the pointer has left through an event, so its hover look may outlast
    // the move for a moment.
    ASSERT_TRUE(MainWindowHarness::waitFor(
        [this] { return !pageItem(QStringLiteral("ExpanderHeader"))->property("hovered").toBool(); }));
    saveGrabs(QStringLiteral("Updates"));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// A build that cannot install updates itself: the core's own update service stays.
class UpdatesPageWithoutUpdaterTest : public UpdatesPageTest
{
protected:
    // Calls the configuration two levels up and so passes by the replacement made in
    // UpdatesPageTest; the feed and the version still come from the inherited SetUp.
    void configure(Shared::Services::ServiceCollection &services) override
    {
        ConnectedSettingsPageFixture::configure(services);
    }
};

// No check is pressed: the disabled row and switch have to show as soon as the page opens, with
// the check row still on offer.
TEST_F(UpdatesPageWithoutUpdaterTest, TheAutomaticUpdateRowAndItsSwitchAreDisabled)
{
    ASSERT_TRUE(openPage("Updates", QStringLiteral("UpdatesPage")));
    EXPECT_FALSE(pageItem(QStringLiteral("AutoUpdateRow"))->isEnabled());
    EXPECT_FALSE(pageItem(QStringLiteral("AutoUpdate"))->isEnabled());
    EXPECT_TRUE(shownOnPage(QStringLiteral("NotFoundRow")));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
