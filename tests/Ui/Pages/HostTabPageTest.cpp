/*
 * Opens the host page through HostTabPageFixture and checks which tabs and buttons it starts with,
 * how it treats the bookmarks setting, and where a request to go back ends up. A test that needs a
 * setting passes a callback to openHostPage, then compares the tab list in m_tabs with what the
 * page shows. Tabs may arrive after the page has opened, so the tests spin or wait before they
 * count. Each test ends by requiring that m_warnings has stayed empty.
 */
#include "Ui/Resources/ResourceLoader.h"
#include "Ui/Views/Controls/ModernTab.h"
#include "tests/Ui/Pages/HostTabPageFixture.h"
#include "tests/Ui/Tabs/StandInTabs.h"

#include <QDir>
#include <QTest>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Tab;
using Ui::Views::Controls::ModernTab;

// CategoriesButton is the one name the list below lacks, so it is the one button expected to be
// hidden.
const QStringList kindButtons = {QStringLiteral("BookmarksButton"), QStringLiteral("CategoriesButton"),
                                 QStringLiteral("SearchButton"), QStringLiteral("ToolsButton"),
                                 QStringLiteral("SettingsButton")};
// The kinds whose tabs have views.
const QStringList viewButtons = {QStringLiteral("BookmarksButton"), QStringLiteral("SearchButton"),
                                 QStringLiteral("ToolsButton"), QStringLiteral("SettingsButton")};

TEST_F(HostTabPageFixture, OpensTheLibraryTabAndDrawsThePage)
{
    openHostPage();
    EXPECT_EQ(tabIds(), QStringList{QStringLiteral("Archives")});
    EXPECT_EQ(m_tabs->currentIndex(), 0);
    // The cast gives null for a missing tab as well as for one of another type, so the assertion
    // must come before the pointer is used.
    auto *library = dynamic_cast<ModernTab *>(m_tabs->currentTab().get());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->header(), QStringLiteral("Archives"));
    EXPECT_EQ(library->tab(), Tab::Archives);
    EXPECT_EQ(page()->currentTab(), library);
    EXPECT_TRUE(isShown(QStringLiteral("TabButton")));
    EXPECT_TRUE(isShown(QStringLiteral("EnterFullScreenButton")));
    EXPECT_FALSE(isShown(QStringLiteral("RestoreFullScreenButton")));
    EXPECT_FALSE(isShown(QStringLiteral("Notifications")));
    EXPECT_FALSE(isShown(QStringLiteral("RestoreSessionTip")));

    const QString screenshots = QStringLiteral(QT_TESTCASE_BUILDDIR "/../screenshots/offscreen");
    QDir().mkpath(screenshots);
    const QString path = QDir(screenshots).absoluteFilePath(QStringLiteral("HostTabPage.png"));
    ASSERT_TRUE(saveScreenshot(window(), path));
    EXPECT_TRUE(looksDrawn(path));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(HostTabPageFixture, ShowsNoButtonForAKindWithoutAView)
{
    openHostPage();
    // The library, the bookmarks, the searches, the settings and the tools have views so far.
    for (const QString &button : kindButtons) {
        // The item must exist first, so that a false from isShown means a hidden button and not an
        // absent one.
        ASSERT_NE(item(button), nullptr) << button.toStdString();
        EXPECT_EQ(isShown(button), viewButtons.contains(button)) << button.toStdString();
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(HostTabPageFixture, OpensTheBookmarksTabBehindTheLibraryWhenAsked)
{
    openHostPage([this] { m_settings->setOpenBookmarksTab(true); });
    // The second tab can arrive after openHostPage has returned, hence the wait for a size of 2.
    ASSERT_TRUE(spinUntil([this] { return m_tabs->tabItems().size() == 2; }));
    // Give a late selection the chance to go wrong.
    QTest::qWait(50);
    EXPECT_EQ(tabIds(), (QStringList{QStringLiteral("Archives"), QStringLiteral("Bookmarks")}));
    EXPECT_EQ(m_tabs->currentIndex(), 0);
    EXPECT_EQ(m_tabs->currentTab()->customTabId(), QStringLiteral("Archives"));
    // Its button shows, as the kind has a view.
    EXPECT_TRUE(isShown(QStringLiteral("BookmarksButton")));
    ASSERT_TRUE(QMetaObject::invokeMethod(item(QStringLiteral("BookmarksButton")), "clicked"));
    ASSERT_TRUE(spinUntil([this] { return m_tabs->currentIndex() == 1; }));
    // Still 2: the click selected the tab that was already open and did not add a third.
    EXPECT_EQ(m_tabs->tabItems().size(), 2);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(HostTabPageFixture, OpensNoBookmarksTabUnlessAsked)
{
    openHostPage([this] { m_settings->setOpenBookmarksTab(false); });
    // A tab that should not come gives nothing to spin on, so a fixed wait lets a late one show
    // itself.
    QTest::qWait(50);
    EXPECT_EQ(tabIds(), QStringList{QStringLiteral("Archives")});
    EXPECT_FALSE(page()->notificationOpen()) << page()->notificationTitle().toStdString();
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(HostTabPageFixture, OffersTheBackKeysToTheCurrentTab)
{
    openHostPage();
    auto *library = dynamic_cast<ModernTab *>(m_tabs->currentTab().get());
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(page()->backRequested()) << "a tab without handlers leaves the request unhandled";
    int asked = 0;
    library->addGoBack([&asked] {
        ++asked;
        return true;
    });
    EXPECT_TRUE(page()->backRequested());
    window()->requestActivate();
    // The key takes the second way to the same handler. The direct call raised asked from 0 to 1
    // and this one raises it to 2; a key handled twice would give 3.
    QTest::keyClick(window(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
