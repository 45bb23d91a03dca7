/*
 * Starts the whole program over prepared settings files and follows the loading page to the page
 * it leads to, checking the messages, colours and theme on the way. Profiles and local settings
 * are only collected in memory until start() writes them, so they must be added before that call.
 * The fixture records each pause the loading page asks for in m_pauses and shortens it to 20 ms.
 * The tests read those records to learn what the page said and how many passes it has made.
 */
#include "Shared/Models/Enums.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Ui/App.h"
#include "Ui/Views/Main/LoadingPage.h"
#include "tests/Ui/Pages/LoadingPageFixture.h"

#include <QColor>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace Tavrel::Testing {
namespace {

using namespace std::chrono_literals;
using Shared::Models::AppTheme;
using Shared::Models::Pages;
using Shared::Models::PagesTransition;

class LoadingPageTest : public DesktopStartFixture
{
};

TEST_F(LoadingPageTest, AGoodProfileEndsOnTheHostPage)
{
    // The collector is created before the program starts, so warnings from loading the first page
    // are caught too.
    QmlWarnings warnings;
    makeCurrent(addProfile(QStringLiteral("Fake")));
    ASSERT_TRUE(start());
    // The loading page begins its work in the next turn of the event loop, so it is still the
    // current page here.
    EXPECT_EQ(m_harness->currentPageName(), QStringLiteral("LoadingPage"));

    ASSERT_TRUE(waitForPage(QStringLiteral("HostTabPage")));
    // A connection that works leads on without a single pause.
    EXPECT_TRUE(m_pauses.isEmpty());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(LoadingPageTest, ARefusedKeyIsShownThenTheFirstRunPageFollows)
{
    QmlWarnings warnings;
    // In this mode the server insists on the right key, so the wrong one below is refused.
    m_server->updateSettings([](Tools::FakeServerSettings &s) { s.noFunMode = true; });
    makeCurrent(addProfile(QStringLiteral("Fake"), {}, QStringLiteral("not the key")));
    ASSERT_TRUE(start());

    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    ASSERT_EQ(m_pauses.size(), 1);
    // This is the length the page asked for, not the 20 ms that really passed.
    EXPECT_EQ(m_pauses.first().length, 5000ms);
    EXPECT_EQ(m_pauses.first().status, text("Pages/LoadingPage/InvalidKey"));
    // Both texts were noted when the pause began, because the loading page is gone by now.
    EXPECT_EQ(m_pauses.first().shownStatus, m_pauses.first().status) << "the page shows what the model says";
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(LoadingPageTest, AnUnreachableServerOffersBothWaysOnSideBySideAndEachRunsItsCommand)
{
    QmlWarnings warnings;
    makeCurrent(addProfile(QStringLiteral("Gone"), unreachableAddress()));
    ASSERT_TRUE(start());

    // The item is looked up again on every try, as the page may not have it yet; shown() is false
    // for null.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return shown(pageItem(QStringLiteral("RetryButtons"))); }, 20000));
    EXPECT_EQ(m_harness->currentPageName(), QStringLiteral("LoadingPage"));
    EXPECT_EQ(shownText(QStringLiteral("Status")), text("Pages/LoadingPage/NoConnectionLocalHost"));
    EXPECT_EQ(shownText(QStringLiteral("StatusSub")), text("Pages/LoadingPage/NoConnectionLocalHostSub"));
    EXPECT_FALSE(shown(pageItem(QStringLiteral("LoadingRing"))));
    EXPECT_FALSE(shown(pageItem(QStringLiteral("UpdateProgress"))));

    // These pointers belong to the current loading page. They stay usable through the retry, which
    // does not leave the page, and are not touched after the click that does.
    QQuickItem *change = pageItem(QStringLiteral("ChangeProfileButton"));
    QQuickItem *retry = pageItem(QStringLiteral("RetryButton"));
    ASSERT_TRUE(shown(change));
    ASSERT_TRUE(shown(retry));
    // The positioner places its rows when the window next polishes, after the texts arrived.
    const QQuickItem *status = pageItem(QStringLiteral("StatusSub"));
    // Scene coordinates make items with different parents comparable.
    const auto box = [](const QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); };
    EXPECT_TRUE(MainWindowHarness::waitFor([&] { return box(change).top() >= box(status).bottom(); }, 2000))
        << "the buttons lie below the texts: " << box(change).top() << " against " << box(status).bottom();
    // Centring snaps to whole pixels: half a pixel either way.
    EXPECT_NEAR(box(change).center().y(), box(retry).center().y(), 0.5);
    // Columns 150 wide have their centres at 75 and 225, which are 150 apart. Each centre may be
    // off by half a pixel, hence the tolerance of 1.
    EXPECT_NEAR(box(retry).center().x() - box(change).center().x(), 150.0, 1.0) << "two columns of 150, each centred";

    // Retry: one more attempt, which ends the same way.
    click(retry);
    // The first attempt left one pause, so a second one proves that the retry ran. Visible buttons
    // alone could still be those from before the click.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_pauses.size() == 2 && shown(retry) && retry->isEnabled(); },
                                           20000));
    EXPECT_EQ(m_harness->currentPageName(), QStringLiteral("LoadingPage"));

    click(change);
    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

struct BackgroundCase
{
    const char *name;
    // Null: a first start, without any settings file.
    const char *stored;
    QColor expected;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside the
// type. Without it, a failing row is printed as raw bytes.
void PrintTo(const BackgroundCase &row, std::ostream *out)
{
    *out << row.name;
}

class ReaderBackground : public DesktopStartFixture, public ::testing::WithParamInterface<BackgroundCase>
{
};

TEST_P(ReaderBackground, TheSettingBecomesTheAppsColourAndWhatIsNoColourStaysBlack)
{
    QmlWarnings warnings;
    if (GetParam().stored)
        setLocal(QStringLiteral("ReaderBackground"), QString::fromUtf8(GetParam().stored));
    // A colour of its own first, so that black can only come from the loading page.
    Ui::App *app = nullptr;
    // A null row starts without any files; the other rows have theirs written first.
    ASSERT_TRUE(start(GetParam().stored != nullptr));
    app = Ui::App::instance();
    ASSERT_NE(app, nullptr);
    // This must follow start() with no turn of the event loop in between, or the loading page
    // could set its colour first and have it overwritten here.
    app->setCustomReaderBackground(QColor(1, 2, 3));

    // No row names a current profile, so the loading page ends at the first-run page.
    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    EXPECT_EQ(app->customReaderBackground(), GetParam().expected)
        << app->customReaderBackground().name(QColor::HexArgb).toStdString();
    if (!GetParam().stored) {
        EXPECT_EQ(platform()->theme(), AppTheme::System) << "a first start follows the desktop";
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

// Eight digits are read with alpha first: "#80FF0000" is red at alpha 0x80, not a colour with 0x80
// as its red. Colour names work too, and "#FFGG0000" fails because G is not a hex digit.
INSTANTIATE_TEST_SUITE_P(
    LoadingPage, ReaderBackground,
    ::testing::Values(BackgroundCase{"FirstStart", nullptr, QColor(0, 0, 0, 255)},
                      BackgroundCase{"Stored", "#FF204060", QColor(0x20, 0x40, 0x60, 0xFF)},
                      BackgroundCase{"AlphaFirst", "#80FF0000", QColor(0xFF, 0, 0, 0x80)},
                      BackgroundCase{"Named", "teal", QColor(0, 0x80, 0x80)},
                      BackgroundCase{"NoColour", "not a colour", QColor(0, 0, 0, 255)},
                      BackgroundCase{"Empty", "", QColor(0, 0, 0, 255)},
                      BackgroundCase{"NotHex", "#FFGG0000", QColor(0, 0, 0, 255)}),
    [](const ::testing::TestParamInfo<BackgroundCase> &row) { return std::string(row.param.name); });

struct ThemeCase
{
    const char *name;
    // The raw number as it stands in the settings file, so a row can hold one that matches no
    // theme.
    int stored;
    AppTheme applied;
};

void PrintTo(const ThemeCase &row, std::ostream *out)
{
    *out << row.name;
}

class StoredTheme : public DesktopStartFixture, public ::testing::WithParamInterface<ThemeCase>
{
};

TEST_P(StoredTheme, IsAppliedThroughThePlatform)
{
    QmlWarnings warnings;
    setLocal(QStringLiteral("Theme"), GetParam().stored);
    ASSERT_TRUE(start());

    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    EXPECT_EQ(platform()->theme(), GetParam().applied);
    // Only Dark and Light fix the answer of darkTheme(). Under System it depends on the desktop,
    // so it is not checked.
    if (GetParam().applied == AppTheme::Dark) {
        EXPECT_TRUE(platform()->darkTheme());
    }
    if (GetParam().applied == AppTheme::Light) {
        EXPECT_FALSE(platform()->darkTheme());
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(LoadingPage, StoredTheme,
                         ::testing::Values(ThemeCase{"Dark", 1, AppTheme::Dark}, ThemeCase{"Light", 2, AppTheme::Light},
                                           ThemeCase{"System", 0, AppTheme::System},
                                           // A hand-edited number the program does not know.
                                           ThemeCase{"Unknown", 7, AppTheme::System}),
                         [](const ::testing::TestParamInfo<ThemeCase> &row) { return std::string(row.param.name); });

// A reconnection (another profile, a bookmark import) shows a new loading page, which reads the settings again.
TEST_F(LoadingPageTest, EveryShowingAppliesTheSettingsAgain)
{
    QmlWarnings warnings;
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    // The theme starts as System, so the Dark found later can only come from the second showing.
    EXPECT_EQ(platform()->theme(), AppTheme::System);

    const auto storage = Shared::Services::Service::resolve<Shared::Services::ISettingsStorageService>();
    // The program is already running, so the values go through its own storage and not through the
    // files.
    storage->storeObjectLocal(QStringLiteral("Theme"), 1);
    storage->storeObjectLocal(QStringLiteral("ReaderBackground"), QStringLiteral("#FF336699"));
    platform()->goToPage(Pages::Loading, PagesTransition::DrillIn, {});

    // The first-run page is still current at this moment, so waiting for it by name could succeed
    // at once. The second pause shows that the new loading page has done its pass: one came from
    // the start, one from this showing.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_pauses.size() == 2; }));
    EXPECT_EQ(platform()->theme(), AppTheme::Dark);
    EXPECT_TRUE(platform()->darkTheme());
    EXPECT_EQ(Ui::App::instance()->customReaderBackground(), QColor(0x33, 0x66, 0x99));
    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
