/*
 * Presses the tab strip's buttons on a host page and checks the settings and tools tabs that open,
 * through the tabs service, the breadcrumb, the server's request log and the saved session. Each
 * test opens the host page first, as the tabs and buttons used later depend on it. The settings
 * tab also runs a timer, which is followed from opening to closing by counting requests. Every
 * test ends by requiring that no warnings were collected on the way.
 */
#include "Shared/Models/AppState.h"
#include "Shared/Models/TabState.h"
#include "Ui/Views/Controls/ModernTab.h"
#include "Ui/Views/Tabs/SettingsTab.h"
#include "tests/Ui/Settings/SettingsTabFixture.h"
#include "tests/Ui/Support/ServerRequests.h"

#include <QTest>

#include <chrono>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Tab;
using Ui::Views::Controls::ModernTab;
using Ui::Views::Tabs::SettingsTab;
using namespace std::chrono_literals;

class SettingsTabTest : public SettingsTabFixture
{
protected:
    // Searches the open tabs by type, not by id, so null means that no settings tab is open. The
    // pointer is borrowed: it stays good only while the list or another shared pointer holds the
    // tab.
    [[nodiscard]] SettingsTab *settingsTab() const
    {
        for (const std::shared_ptr<Shared::Services::ICustomTab> &tab : m_tabs->tabItems()) {
            if (auto *settings = dynamic_cast<SettingsTab *>(tab.get()))
                return settings;
        }
        return nullptr;
    }

    // Both counts are totals over the log, so a test compares them with a count it took earlier,
    // not with a fixed number.
    [[nodiscard]] qsizetype statusRequests() const { return requestsTo(*m_server, QStringLiteral("/api/shinobu")).size(); }
    [[nodiscard]] qsizetype infoRequests() const { return requestsTo(*m_server, QStringLiteral("/api/info")).size(); }
};

TEST_F(SettingsTabTest, TheStripButtonsOpenEachTabOnceAtItsStartPageAndSelectItWhenOpen)
{
    openHostPage();
    // A failed ASSERT inside a helper returns from that helper only; this check ends the test too.
    ASSERT_FALSE(HasFatalFailure());

    // One row per button: what to press, and what the opened tab must then report.
    struct Kind
    {
        const char *button;
        const char *id;
        const char *startPage;
        Tab tab;
        int glyph;
    };
    const Kind kinds[] = {
        {"SettingsButton", "Settings", "SettingsMain", Tab::Settings, 0xE713},
        {"ToolsButton", "Tools", "ToolsMain", Tab::Tools, 0xEC7A},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.id);
        const QString id = QString::fromLatin1(kind.id);
        openByButton(QString::fromLatin1(kind.button), id, QString::fromLatin1(kind.startPage));
        ASSERT_FALSE(HasFatalFailure());
        auto *tab = dynamic_cast<ModernTab *>(m_tabs->currentTab().get());
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->header(), id);
        EXPECT_EQ(tab->iconGlyph(), kind.glyph);
        EXPECT_EQ(tab->tab(), kind.tab);
        EXPECT_EQ(tab->getTabState()->tab, kind.tab);
        EXPECT_EQ(breadcrumb(), QStringList{id});
    }
    // Archives is there before either button is pressed and stays at index 0, which the steps
    // below rely on to leave the other tabs.
    EXPECT_EQ(tabIds(), (QStringList{QStringLiteral("Archives"), QStringLiteral("Settings"), QStringLiteral("Tools")}));

    // A second press selects the tab that is open.
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.id);
        // Starting from Archives means the wait below can end only because the press selected the
        // tab.
        m_tabs->setCurrentIndex(0);
        click(QString::fromLatin1(kind.button));
        ASSERT_TRUE(spinUntil([&] { return m_tabs->currentTab()->customTabId() == QString::fromLatin1(kind.id); }));
    }
    EXPECT_EQ(tabIds(), (QStringList{QStringLiteral("Archives"), QStringLiteral("Settings"), QStringLiteral("Tools")}));
    ASSERT_NE(settingsTab(), nullptr);
    EXPECT_TRUE(settingsTab()->polling());
    EXPECT_EQ(settingsTab()->pollInterval(), 5000ms);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(SettingsTabTest, TheSettingsTabRefreshesTheServerWhileOpenSelectedOrNotAndStopsWhenClosed)
{
    openHostPage();
    ASSERT_FALSE(HasFatalFailure());
    // Taken before the press, since the host page may already have asked for the status.
    const qsizetype statusBefore = statusRequests();
    openByButton(QStringLiteral("SettingsButton"), QStringLiteral("Settings"), QStringLiteral("SettingsMain"));
    ASSERT_FALSE(HasFatalFailure());
    SettingsTab *settings = settingsTab();
    ASSERT_NE(settings, nullptr);
    // Opening loads the worker status and the server's information once.
    ASSERT_TRUE(spinUntil([&] { return statusRequests() > statusBefore; }));
    // Shortened from the default 5000 ms, so that several ticks fit into one wait.
    settings->setPollInterval(20ms);

    // Another tab current: the ticks go on asking.
    m_tabs->setCurrentIndex(0);
    ASSERT_EQ(m_tabs->currentTab()->customTabId(), QStringLiteral("Archives"));
    const qsizetype status = statusRequests();
    const qsizetype info = infoRequests();
    // Two more of each are needed because one may still stem from the opening. If its information
    // request lands after a count of 0, that makes 1, and only a tick brings 2.
    ASSERT_TRUE(spinUntil([&] { return statusRequests() >= status + 2 && infoRequests() >= info + 2; }))
        << statusRequests() << " " << infoRequests();

    // Pressing Settings again keeps the one tab and its one timer.
    click(QStringLiteral("SettingsButton"));
    ASSERT_TRUE(spinUntil([this] { return m_tabs->currentTab()->customTabId() == QStringLiteral("Settings"); }));
    // The same address shows that the press did not replace the tab with a new one.
    EXPECT_EQ(settingsTab(), settings);
    EXPECT_TRUE(settings->polling());

    // Held past its closing, to see its timer.
    const std::shared_ptr<Shared::Services::ICustomTab> held = m_tabs->currentTab();
    m_tabs->closeTab(held);
    EXPECT_EQ(settingsTab(), nullptr);
    // The tab has left the list, but `held` keeps the object alive, so this raw pointer can still
    // be read.
    EXPECT_FALSE(settings->polling());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(SettingsTabTest, ASettingsTabThatIsNeverShownNeverPolls)
{
    openHostPage();
    ASSERT_FALSE(HasFatalFailure());
    // What the tabs service does with a second settings tab: made, then disposed of, never shown.
    SettingsTab dropped;
    EXPECT_FALSE(dropped.polling());
    dropped.dispose();
    // A content load that arrives after disposal must not start the timer.
    dropped.contentLoaded(nullptr);
    EXPECT_FALSE(dropped.polling());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(SettingsTabTest, TheBackRequestGoesBackInThePageStackAndIsLeftUnhandledOnTheStartPage)
{
    openHostPage();
    ASSERT_FALSE(HasFatalFailure());
    openByButton(QStringLiteral("SettingsButton"), QStringLiteral("Settings"), QStringLiteral("SettingsMain"));
    ASSERT_FALSE(HasFatalFailure());
    // False tells the caller that the tab had no page to go back to.
    EXPECT_FALSE(m_tabs->currentTab()->backRequested());
    EXPECT_EQ(breadcrumb(), QStringList{QStringLiteral("Settings")});

    clickShown(QStringLiteral("GeneralRow"));
    ASSERT_TRUE(spinUntil([this] { return shownItem(QStringLiteral("GeneralSettingsPage")) != nullptr; }));
    waitForPageSettled();
    EXPECT_EQ(breadcrumb(), (QStringList{QStringLiteral("Settings"), QStringLiteral("General")}));
    // True means that the tab used the request itself, going from General back to its start page.
    EXPECT_TRUE(m_tabs->currentTab()->backRequested());
    ASSERT_TRUE(spinUntil([this] { return shownItem(QStringLiteral("SettingsMain")) != nullptr; }));
    EXPECT_EQ(breadcrumb(), QStringList{QStringLiteral("Settings")});
    EXPECT_FALSE(m_tabs->currentTab()->backRequested());

    // The tools tab alike.
    openByButton(QStringLiteral("ToolsButton"), QStringLiteral("Tools"), QStringLiteral("ToolsMain"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(m_tabs->currentTab()->backRequested());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(SettingsTabTest, TheSessionKeepsTheSettingsAndToolsTabsByTheirKindAlone)
{
    openHostPage();
    ASSERT_FALSE(HasFatalFailure());
    openByButton(QStringLiteral("SettingsButton"), QStringLiteral("Settings"), QStringLiteral("SettingsMain"));
    openByButton(QStringLiteral("ToolsButton"), QStringLiteral("Tools"), QStringLiteral("ToolsMain"));
    // One check covers both openings, as a fatal failure stays recorded for the rest of the test.
    ASSERT_FALSE(HasFatalFailure());
    runTask(m_session->suspend());
    const std::optional<QString> path = m_session->sessionPath(m_settings->profile()->uid());
    ASSERT_TRUE(path.has_value());
    // Reads the session back from its stored path, so the kinds below come from what was saved and
    // not from the live tabs.
    const std::optional<Shared::Models::AppState> saved = runTask(m_session->deserializeSession(*path));
    ASSERT_TRUE(saved.has_value());
    QList<Tab> kinds;
    for (const std::shared_ptr<Shared::Models::TabState> &state : saved->tabs) {
        ASSERT_NE(state, nullptr);
        kinds.append(state->tab);
    }
    EXPECT_EQ(kinds, (QList<Tab>{Tab::Archives, Tab::Settings, Tab::Tools}));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
