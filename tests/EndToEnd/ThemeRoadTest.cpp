// The library, an archive tab and its reader of the real program under Xvfb, in the light and in the dark theme
// that the stored settings choose: one run of the program a theme, with the pictures
// <build>/screenshots/Theme-<View>-<theme>.png.
#include "tests/EndToEnd/MainRoadFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

namespace Tavrel::Testing {
namespace {

using namespace std::chrono_literals;

struct StoredTheme
{
    const char *name;
    // The value of the "Theme" setting.
    int setting;
    bool dark;
};

// Named in the test log by its name.
void PrintTo(const StoredTheme &theme, std::ostream *out)
{
    *out << theme.name;
}

constexpr StoredTheme StoredThemes[] = {
    {"light", 2, false},
    {"dark", 1, true},
};

// Where no control is, for the pointer to rest while a picture is taken: the free part of the tab strip.
constexpr QPoint RestingPointer(700, 20);

class ThemeRoadTest : public MainRoadFixture, public ::testing::WithParamInterface<StoredTheme>
{
protected:
    void SetUp() override
    {
        MainRoadFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_home->writeLocalSetting(QStringLiteral("Theme"), GetParam().setting);
        m_road = QStringLiteral("ThemeRoad-") + QString::fromLatin1(GetParam().name);
    }

    // The picture of a view in the run's theme, the pointer away from its controls.
    QImage shootView(const char *view)
    {
        EXPECT_TRUE(m_input->hover(RestingPointer)) << m_input->failure().toStdString();
        const QImage shot = shootAs(QStringLiteral("Theme-%1-%2")
                                        .arg(QString::fromLatin1(view), QString::fromLatin1(GetParam().name)));
        // The window's own background behind the strip tells the theme apart.
        const int grey = qGray(shot.pixel(RestingPointer));
        if (GetParam().dark)
            EXPECT_LT(grey, 96) << view << " is not in the dark theme";
        else
            EXPECT_GT(grey, 160) << view << " is not in the light theme";
        return shot;
    }

    // Clicks on `cover` until the archive's tab asks for its pages, and gives that archive: a click that comes
    // while the frame still fades the library in is not taken. (Two covers may be near enough in colour to be
    // taken for each other, so the archive is the one the program asked for.) A further click on the cover of
    // an archive whose tab is open only shows that tab.
    void openArchiveAt(QPoint cover, Tools::FakeArchive &opened)
    {
        const qsizetype mark = logged();
        const auto isPageList = [](const Tools::FakeRequest &r) {
            return r.path.startsWith(QLatin1String("/api/archives/")) && r.path.endsWith(QLatin1String("/files"));
        };
        QDeadlineTimer deadline(40s);
        do {
            ASSERT_TRUE(m_input->click(cover)) << m_input->failure().toStdString();
            if (waitForRequest(isPageList, mark, 4s))
                break;
        } while (!deadline.hasExpired());
        const QList<Tools::FakeRequest> log = m_server->http().requestLog().mid(mark);
        const auto asked = std::find_if(log.cbegin(), log.cend(), isPageList);
        ASSERT_NE(asked, log.cend()) << "no archive's tab asked for its pages";
        const std::optional<Tools::FakeArchive> archive =
            m_server->library().archive(asked->path.section(QLatin1Char('/'), 3, 3));
        ASSERT_TRUE(archive.has_value()) << asked->path.toStdString();
        opened = *archive;
    }
};

TEST_P(ThemeRoadTest, TheLibraryAnArchiveTabAndTheReaderInTheStoredTheme)
{
    QImage opened;
    ASSERT_NO_FATAL_FAILURE(openLibrary(opened));
    const QImage library = shootView("Library");

    // A cover in the grid.
    std::optional<QPoint> cover;
    for (const Tools::FakeArchive &archive : m_server->library().archives()) {
        cover = MainRoadScreen::findColour(library, MainRoadScreen::panelColour(archive.id), Layout.grid);
        if (cover)
            break;
    }
    ASSERT_TRUE(cover.has_value()) << "no cover in the grid";
    Tools::FakeArchive shown;
    ASSERT_NO_FATAL_FAILURE(openArchiveAt(*cover, shown));
    const QColor colour = MainRoadScreen::panelColour(shown.id);
    ASSERT_TRUE(waitForScreen([&](const QImage &screen) {
        return MainRoadScreen::changedShare(library, screen) > 0.05
            && MainRoadScreen::findColour(screen, colour).has_value();
    })) << "the archive's page thumbnails never came";
    const QImage archivePage = shootView("ArchiveTab");

    const std::optional<QPoint> thumbnail = MainRoadScreen::findColour(archivePage, colour);
    ASSERT_TRUE(thumbnail.has_value()) << "no page of the archive is on its page";
    const qsizetype mark = logged();
    ASSERT_TRUE(m_input->click(*thumbnail)) << m_input->failure().toStdString();
    const QString pagePath = QStringLiteral("/api/archives/%1/page").arg(shown.id);
    ASSERT_TRUE(waitForRequest([&](const Tools::FakeRequest &r) { return r.path == pagePath; }, mark))
        << "the reader never asked for a page";
    ASSERT_TRUE(waitForScreen([&](const QImage &screen) {
        return MainRoadScreen::changedShare(archivePage, screen) > 0.05
            && MainRoadScreen::findColour(screen, colour).has_value();
    })) << "the reader never showed a page of the archive";
    shootView("Reader");

    ASSERT_NO_FATAL_FAILURE(closeProgram());
}

INSTANTIATE_TEST_SUITE_P(Themes, ThemeRoadTest, ::testing::ValuesIn(StoredThemes),
                         [](const ::testing::TestParamInfo<StoredTheme> &theme) {
                             return std::string(theme.param.name);
                         });

} // namespace
} // namespace Tavrel::Testing
