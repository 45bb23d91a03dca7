// The settings and tools tabs of the real program under Xvfb, opened from the host page's strip as a user opens
// them: every settings page through its row on the start page and back through the breadcrumb, in the light
// theme, then the theme switched to dark on the General page as a user switches it and every page again. Each
// page's picture is <build>/screenshots/Settings-<Page>.png (-dark.png in the dark theme), the tools start page's
// Tools-Main.png.
#include "tests/EndToEnd/MainRoadFixture.h"
#include "tools/FakeServer/FakeUpdateFeed.h"
#include "tools/FakeServer/UpdateRoutes.h"

#include <QJsonObject>
#include <QJsonValue>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace Tavrel::Testing {
namespace {

using namespace std::chrono_literals;

// Newer than any build of this program the suite runs.
#define NewerVersion "99.0.0.0"

// A page of the settings tab: the name of its pictures, the object name of its page and where its row stands on
// the start page (1280 x 800).
struct SettingsPage
{
    const char *name;
    const char *objectName;
    QPoint row;
};

// Every page the start page opens, one line a page.
constexpr SettingsPage SettingsPages[] = {
    {"General", "GeneralSettingsPage", QPoint(640, 188)},
    {"Profiles", "ProfilesPage", QPoint(640, 254)},
    {"Reader", "ReaderSettingsPage", QPoint(640, 320)},
    {"Server", "ServerSettingsPage", QPoint(640, 386)},
    // The update that the program's own check at start found on the feed, with its notes.
    {"Updates", "UpdatesPage", QPoint(640, 452)},
    {"About", "AboutPage", QPoint(640, 518)},
};

struct SettingsPlaces
{
    QPoint settingsButton;
    QPoint toolsButton;
    // The breadcrumb's first entry, the start page.
    QPoint breadcrumbRoot;
    // The theme's combo box on the General page.
    QPoint themeCombo;
    // Where no control is, left of the rows, for the pointer to rest while a picture is taken.
    QPoint restingPointer;
    // Points of the window's own background (the strip, the page under the rows, a row): all of them change
    // with the theme.
    std::array<QPoint, 3> background;
};

constexpr SettingsPlaces Settings{
    .settingsButton = QPoint(1261, 28),
    .toolsButton = QPoint(212, 28),
    .breadcrumbRoot = QPoint(237, 75),
    .themeCombo = QPoint(1038, 154),
    .restingPointer = QPoint(20, 400),
    .background = {QPoint(700, 20), QPoint(20, 700), QPoint(600, 206)},
};

class SettingsRoadTest : public MainRoadFixture
{
protected:
    void SetUp() override
    {
        MainRoadFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Its steps' pictures apart from the main road's.
        m_road = QStringLiteral("SettingsRoad");
        // The light theme whatever the machine's own is, to switch from.
        m_home->writeLocalSetting(QStringLiteral("Theme"), 2);
        // A newer build on a feed of this machine, and its notes from the update service.
        Tools::FakeUpdateFeed::Options feed;
        feed.version = QByteArrayLiteral(NewerVersion "\n");
        m_feed = std::make_unique<Tools::FakeUpdateFeed>(feed);
        ASSERT_TRUE(m_feed->start());
        Tools::UpdateRoutes::Options notes;
        notes.changelogs.insert(QStringLiteral(NewerVersion),
                                {QStringLiteral("Tavrel " NewerVersion),
                                 QStringLiteral("## New\n- Pages turn faster.\n- The reader keeps its zoom.\n\n"
                                                "## Fixed\n- Covers of archives with one page.")});
        m_updateRoutes = std::make_unique<Tools::UpdateRoutes>(m_feed->http(), notes);
        m_home->writeLocalSetting(QStringLiteral("UpdateFeedAddress"), m_feed->baseUrl().toString());
        m_home->writeLocalSetting(QStringLiteral("UpdateServiceAddress"), m_feed->baseUrl().toString());
    }

    // A click at `at` until a page stack makes the page `objectName`: a click that comes while the frame still
    // slides a page in is not taken. Then the page at rest, with the pointer away from its rows.
    void openStackPage(QPoint at, const QString &objectName)
    {
        QDeadlineTimer deadline(40s);
        do {
            const qsizetype mark = m_run.stackPages().size();
            ASSERT_TRUE(m_input->click(at)) << m_input->failure().toStdString();
            if (m_run.waitForStackPage(objectName, mark, 4s)) {
                ASSERT_TRUE(m_input->hover(Settings.restingPointer)) << m_input->failure().toStdString();
                ASSERT_TRUE(waitForStill()) << objectName.toStdString() << " never came to rest";
                return;
            }
        } while (!deadline.hasExpired());
        FAIL() << objectName.toStdString() << " never came; the stacks made: "
               << m_run.stackPages().join(QLatin1Char(' ')).toStdString();
    }

    // Until two pictures a moment apart are the same: the page has slid in and its rows have eased into place.
    bool waitForStill(std::chrono::milliseconds timeout = 30s)
    {
        QImage last = capture();
        return waitForScreen(
            [&last](const QImage &screen) {
                // A text cursor may blink meanwhile.
                const bool still = MainRoadScreen::changedShare(last, screen) < 0.001;
                last = screen;
                return still;
            },
            timeout);
    }

    // Every page through its row and back through the breadcrumb, each one's picture named with `suffix`.
    void visitEveryPage(const QString &suffix)
    {
        shootAs(QStringLiteral("Settings-Main") + suffix);
        for (const SettingsPage &page : SettingsPages) {
            SCOPED_TRACE(page.name);
            ASSERT_NO_FATAL_FAILURE(openStackPage(page.row, QString::fromLatin1(page.objectName)));
            shootAs(QStringLiteral("Settings-") + QString::fromLatin1(page.name) + suffix);
            ASSERT_NO_FATAL_FAILURE(openStackPage(Settings.breadcrumbRoot, QStringLiteral("SettingsMain")));
        }
    }

    void TearDown() override
    {
        MainRoadFixture::TearDown();
        m_updateRoutes.reset();
        m_feed.reset();
    }

    [[nodiscard]] static QPoint rowOf(const char *name)
    {
        const auto *page = std::find_if(std::begin(SettingsPages), std::end(SettingsPages),
                                        [name](const SettingsPage &p) { return qstrcmp(p.name, name) == 0; });
        return page->row;
    }

    [[nodiscard]] static QList<QRgb> backgroundOf(const QImage &screen)
    {
        QList<QRgb> colours;
        for (const QPoint at : Settings.background)
            colours.append(screen.pixel(at));
        return colours;
    }

    std::unique_ptr<Tools::FakeUpdateFeed> m_feed;
    std::unique_ptr<Tools::UpdateRoutes> m_updateRoutes;
};

TEST_F(SettingsRoadTest, EveryPageThroughItsRowAndBackInTheLightAndTheDarkTheme)
{
    QImage library;
    ASSERT_NO_FATAL_FAILURE(openLibrary(library));

    ASSERT_NO_FATAL_FAILURE(openStackPage(Settings.toolsButton, QStringLiteral("ToolsMain")));
    shootAs(QStringLiteral("Tools-Main"));

    ASSERT_NO_FATAL_FAILURE(openStackPage(Settings.settingsButton, QStringLiteral("SettingsMain")));
    ASSERT_NO_FATAL_FAILURE(visitEveryPage(QString()));

    // The theme switched on the General page, with the keyboard in the combo box's list.
    ASSERT_NO_FATAL_FAILURE(openStackPage(rowOf("General"), QStringLiteral("GeneralSettingsPage")));
    const QImage light = capture();
    const QList<QRgb> lightBackground = backgroundOf(light);
    ASSERT_TRUE(m_input->click(Settings.themeCombo)) << m_input->failure().toStdString();
    ASSERT_TRUE(waitForStill());
    ASSERT_TRUE(m_input->keys({QStringLiteral("Up"), QStringLiteral("Return")})) << m_input->failure().toStdString();
    // The first picture in which any of the background has changed shows all of it changed: one repaint.
    QImage switched;
    ASSERT_TRUE(waitForScreen([&](const QImage &screen) {
        switched = screen;
        const QList<QRgb> now = backgroundOf(screen);
        for (qsizetype i = 0; i < now.size(); ++i) {
            if (now.at(i) != lightBackground.at(i))
                return true;
        }
        return false;
    })) << "the theme never changed";
    // ... in the colours it keeps once everything has come to rest: nothing fades into the new theme.
    ASSERT_TRUE(waitForStill());
    const QList<QRgb> firstBackground = backgroundOf(switched);
    const QList<QRgb> darkBackground = backgroundOf(capture());
    for (qsizetype i = 0; i < darkBackground.size(); ++i) {
        const QPoint at = Settings.background.at(size_t(i));
        SCOPED_TRACE(testing::Message() << "the background at " << at.x() << "," << at.y());
        EXPECT_LT(qGray(darkBackground.at(i)), qGray(lightBackground.at(i))) << "not darker";
        EXPECT_TRUE(MainRoadScreen::findColour(switched, QColor(darkBackground.at(i)), QRect(at, QSize(1, 1)), 1))
            << "the first picture of the new theme shows #" << std::hex << firstBackground.at(i) << ", at rest #"
            << darkBackground.at(i);
    }
    ASSERT_TRUE(m_input->hover(Settings.restingPointer)) << m_input->failure().toStdString();
    ASSERT_TRUE(waitForStill());
    ASSERT_NO_FATAL_FAILURE(openStackPage(Settings.breadcrumbRoot, QStringLiteral("SettingsMain")));
    ASSERT_NO_FATAL_FAILURE(visitEveryPage(QStringLiteral("-dark")));

    ASSERT_NO_FATAL_FAILURE(closeProgram());
    const QJsonObject local = settingsFile(m_home->dataFolder() + QStringLiteral("/LocalSettings.json"));
    EXPECT_EQ(local.value(QStringLiteral("Theme")), QJsonValue(1)) << "the dark theme is not stored";
}

} // namespace
} // namespace Tavrel::Testing
