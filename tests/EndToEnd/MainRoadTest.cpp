// The main road through the real program under Xvfb, as a user takes it with keyboard and mouse: the library,
// a search, an archive, its reader, turning pages, two pages from right to left, and back. Each step is checked
// by what the program asked the fake server for and by what the screen shows, with a picture of each step in
// <build>/screenshots; no QML warning is allowed on the way.
#include "tests/EndToEnd/MainRoadFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

namespace Tavrel::Testing {
namespace {

using namespace std::chrono_literals;

class MainRoadTest : public MainRoadFixture
{
};

TEST_F(MainRoadTest, LibrarySearchArchiveReaderTurnsAndBack)
{
    ASSERT_NO_FATAL_FAILURE(openReaderFromASearch());

    // Two turns with the arrow key; each shows another page (its number is drawn large on it).
    for (const QString &name : {QStringLiteral("next-page"), QStringLiteral("page-after")}) {
        ASSERT_TRUE(m_input->key(QStringLiteral("Right"))) << m_input->failure().toStdString();
        const QImage after = shootWhen(name, [this](const QImage &screen) {
            return MainRoadScreen::changedShare(m_lastShot, screen) > 0.01;
        });
        EXPECT_GT(MainRoadScreen::changedShare(m_lastShot, after), 0.01) << name.toStdString() << ": the page did not turn";
        m_lastShot = after;
    }
    // And one back.
    ASSERT_TRUE(m_input->key(QStringLiteral("Left"))) << m_input->failure().toStdString();
    const QImage back = shootWhen(QStringLiteral("page-back"), [this](const QImage &screen) {
        return MainRoadScreen::changedShare(m_lastShot, screen) > 0.01;
    });
    EXPECT_GT(MainRoadScreen::changedShare(m_lastShot, back), 0.01) << "the page did not turn back";

    // Closing the reader returns to the archive's page.
    ASSERT_TRUE(m_input->key(QStringLiteral("Escape"))) << m_input->failure().toStdString();
    const QImage closed = shoot(QStringLiteral("reader-closed"));
    EXPECT_LT(MainRoadScreen::changedShare(m_archivePage, closed), 0.2) << "the archive's page did not come back";

    ASSERT_NO_FATAL_FAILURE(closeProgram());
}

// A Japanese library: the archives of the language's tag searched for, their Japanese titles, tags and star ratings drawn in
// the grid and on an archive's page (the pictures Library-Japanese and Archive-Japanese are looked at for
// boxes in place of characters).
TEST_F(MainRoadTest, JapaneseTitlesTagsAndRatingsInTheLibraryAndOnAnArchivesPage)
{
    QImage library;
    ASSERT_NO_FATAL_FAILURE(openLibrary(library));
    QList<Tools::FakeArchive> japanese;
    for (const Tools::FakeArchive &archive : m_server->library().archives()) {
        if (archive.tags.contains(QLatin1String("language:japanese")))
            japanese << archive;
    }
    ASSERT_FALSE(japanese.isEmpty()) << "the library has no Japanese archive";
    // The language's tag is the only text of the library with the word in it.
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("japanese"), QStringLiteral("japanese")));
    waitForScreen([&japanese](const QImage &screen) {
        return std::all_of(japanese.cbegin(), japanese.cend(), [&screen](const Tools::FakeArchive &archive) {
            return MainRoadScreen::findColour(screen, MainRoadScreen::panelColour(archive.id)).has_value();
        });
    });
    const QImage grid = shootAs(QStringLiteral("Library-Japanese"));
    EXPECT_GT(MainRoadScreen::changedShare(library, grid), 0.02) << "the grid did not change with the search";
    for (const Tools::FakeArchive &archive : japanese) {
        EXPECT_TRUE(MainRoadScreen::findColour(grid, MainRoadScreen::panelColour(archive.id)).has_value())
            << archive.title.toStdString() << " is not in the grid";
    }

    ASSERT_NO_FATAL_FAILURE(openArchive(grid, japanese.first()));
    waitForScreen([&grid](const QImage &screen) { return MainRoadScreen::changedShare(grid, screen) > 0.05; });
    const QImage page = shootAs(QStringLiteral("Archive-Japanese"));
    EXPECT_GT(MainRoadScreen::changedShare(grid, page), 0.05) << "the archive's page did not open";

    ASSERT_NO_FATAL_FAILURE(closeProgram());
}

TEST_F(MainRoadTest, TwoPagesRightToLeftFromTheReaderSettings)
{
    ASSERT_NO_FATAL_FAILURE(openReaderFromASearch());

    ASSERT_TRUE(m_input->click(Layout.readerSettingsButton)) << m_input->failure().toStdString();
    const QImage flyout = shoot(QStringLiteral("reader-settings"));
    // The flyout is what changed below the strip.
    const QRect below(0, 48, flyout.width(), flyout.height() - 48);
    const QRect panel = MainRoadScreen::changedBounds(m_lastShot, flyout, below);
    ASSERT_FALSE(panel.isEmpty()) << "no flyout opened";
    for (const QPoint offset : {Layout.twoPagesSwitch, Layout.rightToLeftSwitch}) {
        const QPoint at = panel.topLeft() + offset;
        ASSERT_TRUE(flyout.rect().contains(at)) << "the flyout's switches are outside the window, at " << at.x()
                                                << "," << at.y();
        ASSERT_TRUE(m_input->click(at)) << m_input->failure().toStdString();
    }
    ASSERT_TRUE(m_input->key(QStringLiteral("Escape"))) << m_input->failure().toStdString();
    const QImage twoPages = shoot(QStringLiteral("two-pages-right-to-left"));
    EXPECT_GT(MainRoadScreen::changedShare(m_lastShot, twoPages), 0.01) << "the reader did not change to two pages";
    // Right to left: the left arrow now turns forward.
    ASSERT_TRUE(m_input->key(QStringLiteral("Left"))) << m_input->failure().toStdString();
    const QImage turnedLeft = shoot(QStringLiteral("left-turns-forward"));
    EXPECT_GT(MainRoadScreen::changedShare(twoPages, turnedLeft), 0.01) << "the left arrow did not turn";
    ASSERT_TRUE(m_input->key(QStringLiteral("Escape"))) << m_input->failure().toStdString();
    shoot(QStringLiteral("two-pages-closed"));

    ASSERT_NO_FATAL_FAILURE(closeProgram());
    // The flyout changes the open tab only: the stored settings keep one page, left to right.
    const QJsonObject local = settingsFile(m_home->dataFolder() + QStringLiteral("/LocalSettings.json"));
    EXPECT_FALSE(local.value(QStringLiteral("TwoPages")).toBool()) << QJsonDocument(local).toJson().toStdString();
    EXPECT_FALSE(local.value(QStringLiteral("ReadRTL")).toBool()) << QJsonDocument(local).toJson().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
