#include "Shared/Models/AppState.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Models/TabState.h"
#include "tests/Ui/Settings/SettingsTabFixture.h"
#include "tests/Ui/Support/ServerRequests.h"

#include <QColor>
#include <QFile>
#include <QTest>

#include <memory>

namespace Tavrel::Testing {
namespace {

using Shared::Models::AppTheme;
using Shared::Models::ServerProfile;
using Shared::Models::Tab;

// The settings start page in the settings tab, with a second profile on a fake server of its own.
class SettingsMainTest : public SettingsTabFixture
{
protected:
    void SetUp() override
    {
        SettingsTabFixture::SetUp();
        Tools::FakeLanraragiServer::Options options;
        options.library.seed = 31;
        options.library.archives = 2;
        options.library.minPages = 1;
        options.library.maxPages = 2;
        m_other = std::make_unique<Tools::FakeLanraragiServer>(options);
        ASSERT_TRUE(m_other->start());
    }

    void TearDown() override
    {
        SettingsTabFixture::TearDown();
        m_other.reset();
    }

    // Connected to the first server with the settings tab open at its start page; `otherAddress` is the second
    // profile's address (the second server's when empty).
    void openSettings(const QString &otherAddress = {})
    {
        openHostPage([&] {
            m_first = m_settings->profile();
            m_second = m_settings->addProfile(QStringLiteral("Other"),
                                              otherAddress.isEmpty() ? m_other->baseUrl().toString() : otherAddress,
                                              m_other->apiKey(), false);
        });
        ASSERT_FALSE(HasFatalFailure());
        openByButton(QStringLiteral("SettingsButton"), QStringLiteral("Settings"), QStringLiteral("SettingsMain"));
    }

    [[nodiscard]] QQuickItem *selector() const { return shownItem(QStringLiteral("ProfileSelection")); }
    [[nodiscard]] QString shownProfile() const
    {
        QQuickItem *combo = selector();
        return combo ? combo->property("displayText").toString() : QString();
    }
    [[nodiscard]] bool dialogShown() const { return shownItem(QStringLiteral("DialogTitle")) != nullptr; }

    // The user's own pick: the selector focused and moved one entry down with the keyboard.
    void pickNextProfile()
    {
        QQuickItem *combo = selector();
        ASSERT_NE(combo, nullptr);
        combo->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([combo] { return combo->hasActiveFocus(); }));
        QTest::keyClick(window(), Qt::Key_Down);
    }

    // Waits for the question and its entrance, then presses one of its buttons.
    void answer(const QString &button)
    {
        ASSERT_TRUE(spinUntil([this] {
            QQuickItem *title = shownItem(QStringLiteral("DialogTitle"));
            return title && title->property("text").toString() == QStringLiteral("Change Profile") &&
                   title->opacity() == 1.0 && shownItem(QStringLiteral("CloseButton"));
        }));
        ASSERT_TRUE(spinUntil([this, &button] {
            QQuickItem *pressed = shownItem(button);
            for (QQuickItem *at = pressed; at; at = at->parentItem()) {
                if (at->opacity() < 1.0 || !qFuzzyCompare(at->scale(), 1.0))
                    return false;
            }
            return pressed != nullptr;
        }));
        clickShown(button);
        ASSERT_TRUE(spinUntil([this] { return !dialogShown(); }));
    }

    [[nodiscard]] QString storedProfileUid() const
    {
        return m_storage->localValue(QStringLiteral("ProfileUID")).toString();
    }

    std::unique_ptr<Tools::FakeLanraragiServer> m_other;
    std::shared_ptr<ServerProfile> m_first;
    std::shared_ptr<ServerProfile> m_second;
};

TEST_F(SettingsMainTest, TheRowsOpenTheirPagesAndTheBreadcrumbAndBackButtonReturn)
{
    openSettings();
    ASSERT_FALSE(HasFatalFailure());
    const QString settings = QStringLiteral("Settings");
    saveGrab(QStringLiteral("Settings-Main.png"));

    struct Row
    {
        const char *row;
        const char *page;
        const char *title;
    };
    const Row rows[] = {
        {"GeneralRow", "GeneralSettingsPage", "General"},
        {"ProfilesRow", "ProfilesPage", "Profiles"},
        {"ReaderRow", "ReaderSettingsPage", "Reader"},
        {"ServerRow", "ServerSettingsPage", "Server"},
        {"UpdatesRow", "UpdatesPage", "Updates"},
        {"AboutRow", "AboutPage", "About"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.row);
        clickShown(QString::fromLatin1(row.row));
        ASSERT_TRUE(spinUntil([&] { return shownItem(QString::fromLatin1(row.page)) != nullptr; }));
        waitForPageSettled();
        EXPECT_EQ(breadcrumb(), (QStringList{settings, QString::fromLatin1(row.title)}));
        // Back by the breadcrumb's first entry, then again by the back button.
        QQuickItem *first = nullptr;
        for (QQuickItem *entry : findItems(window()->contentItem(), QStringLiteral("BreadcrumbItem"))) {
            if (!first && entry->isVisible())
                first = entry;
        }
        ASSERT_NE(first, nullptr);
        const QPointF centre = first->mapToScene(QPointF(first->width() / 2, first->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        ASSERT_TRUE(spinUntil([this] { return shownItem(QStringLiteral("SettingsMain")) != nullptr; }));
        waitForPageSettled();
        EXPECT_EQ(breadcrumb(), QStringList{settings});

        clickShown(QString::fromLatin1(row.row));
        ASSERT_TRUE(spinUntil([&] { return shownItem(QString::fromLatin1(row.page)) != nullptr; }));
        waitForPageSettled();
        clickShown(QStringLiteral("BackButton"));
        ASSERT_TRUE(spinUntil([this] { return shownItem(QStringLiteral("SettingsMain")) != nullptr; }));
        waitForPageSettled();
        EXPECT_EQ(breadcrumb(), QStringList{settings});
    }

    // Wide: the rows stay 1000 wide in the middle; narrow: they take the viewport's width.
    QQuickItem *column = shownItem(QStringLiteral("Rows"));
    QQuickItem *viewport = shownItem(QStringLiteral("ScrollViewer"));
    ASSERT_NE(column, nullptr);
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(column->width(), 1000);
    const QRectF wide = column->mapRectToItem(viewport, QRectF(0, 0, column->width(), column->height()));
    EXPECT_NEAR(wide.center().x(), viewport->width() / 2, 1);
    const int fullWidth = window()->width();
    window()->setWidth(700);
    ASSERT_TRUE(spinUntil([&] { return column->width() == viewport->property("availableWidth").toReal(); }))
        << column->width();
    EXPECT_LT(column->width(), 700);
    window()->setWidth(fullWidth);
    ASSERT_TRUE(spinUntil([&] { return column->width() == 1000; }));

    m_settings->setTheme(AppTheme::Dark);
    // The rows ease into their dark fill.
    QQuickItem *rowLook = findItem(shownItem(QStringLiteral("ProfileRow")), QStringLiteral("Root"));
    ASSERT_NE(rowLook, nullptr);
    ASSERT_TRUE(spinUntil([rowLook] { return rowLook->property("color").value<QColor>().lightnessF() < 0.3; }))
        << rowLook->property("color").value<QColor>().name().toStdString();
    saveGrab(QStringLiteral("Settings-Main-dark.png"));
    m_settings->setTheme(AppTheme::Light);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(SettingsMainTest, TheSelectorFollowsTheCurrentProfileAndTheListWithoutAsking)
{
    openSettings();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *combo = selector();
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(shownProfile(), QStringLiteral("Fake"));
    EXPECT_EQ(combo->property("count").toInt(), 2);

    // The current profile changed by the program, and the list read anew while it is not the first (a profile
    // added, then removed): the selector follows, nothing is asked, no tab closes.
    m_settings->setProfile(m_second);
    ASSERT_TRUE(spinUntil([this] { return shownProfile() == QStringLiteral("Other"); }));
    const std::shared_ptr<ServerProfile> third =
        m_settings->addProfile(QStringLiteral("Third"), m_other->baseUrl().toString(), m_other->apiKey(), false);
    ASSERT_TRUE(spinUntil([combo] { return combo->property("count").toInt() == 3; }));
    EXPECT_EQ(shownProfile(), QStringLiteral("Other"));
    ASSERT_TRUE(m_settings->removeProfile(third->uid()));
    ASSERT_TRUE(spinUntil([combo] { return combo->property("count").toInt() == 2; }));
    EXPECT_EQ(shownProfile(), QStringLiteral("Other"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogShown());
    EXPECT_EQ(m_platform->dialogLock().availableCount(), 1);
    m_settings->setProfile(m_first);
    ASSERT_TRUE(spinUntil([this] { return shownProfile() == QStringLiteral("Fake"); }));

    // Picking the profile that is current asks nothing either.
    ASSERT_TRUE(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, 0)));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogShown());
    EXPECT_EQ(m_platform->dialogLock().availableCount(), 1);
    EXPECT_EQ(tabIds(), (QStringList{QStringLiteral("Archives"), QStringLiteral("Settings")}));
    EXPECT_EQ(m_settings->profile(), m_first);
    EXPECT_EQ(storedProfileUid(), m_first->uid());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(SettingsMainTest, ARefusedSwitchPutsTheSelectorBackAndChangesNothing)
{
    openSettings();
    ASSERT_FALSE(HasFatalFailure());
    const std::optional<QString> session = m_session->sessionPath(m_first->uid());
    ASSERT_TRUE(session.has_value());
    QFile::remove(*session);

    pickNextProfile();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shownProfile(), QStringLiteral("Other"));
    answer(QStringLiteral("CloseButton"));
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(spinUntil([this] { return shownProfile() == QStringLiteral("Fake"); })) << shownProfile().toStdString();
    EXPECT_EQ(selector()->property("currentIndex").toInt(), 0);
    EXPECT_EQ(m_settings->profile(), m_first);
    EXPECT_EQ(storedProfileUid(), m_first->uid());
    EXPECT_EQ(tabIds(), (QStringList{QStringLiteral("Archives"), QStringLiteral("Settings")}));
    EXPECT_FALSE(QFile::exists(*session));
    EXPECT_FALSE(dialogShown());

    // The selector still follows the current profile after the user's pick.
    m_settings->setProfile(m_second);
    ASSERT_TRUE(spinUntil([this] { return shownProfile() == QStringLiteral("Other"); }));
    m_settings->setProfile(m_first);
    ASSERT_TRUE(spinUntil([this] { return shownProfile() == QStringLiteral("Fake"); }));
    EXPECT_FALSE(dialogShown());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(SettingsMainTest, AnAcceptedSwitchSavesTheSessionClosesTheTabsAndConnectsToTheOtherServer)
{
    openSettings();
    ASSERT_FALSE(HasFatalFailure());
    const std::optional<QString> session = m_session->sessionPath(m_first->uid());
    ASSERT_TRUE(session.has_value());
    QFile::remove(*session);
    ASSERT_TRUE(requestsTo(*m_other, QStringLiteral("/api/info")).isEmpty());

    pickNextProfile();
    ASSERT_FALSE(HasFatalFailure());
    answer(QStringLiteral("PrimaryButton"));
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(spinUntil([this] { return m_settings->profile() == m_second; }));
    EXPECT_EQ(storedProfileUid(), m_second->uid());
    // The outgoing profile's tabs went to its own session file, the settings tab among them.
    ASSERT_TRUE(QFile::exists(*session));
    const std::optional<Shared::Models::AppState> saved = runTask(m_session->deserializeSession(*session));
    ASSERT_TRUE(saved.has_value());
    QList<Tab> kinds;
    for (const std::shared_ptr<Shared::Models::TabState> &state : saved->tabs)
        kinds.append(state->tab);
    EXPECT_EQ(kinds, (QList<Tab>{Tab::Archives, Tab::Settings}));

    // Through the loading page to the other server, and back at the host page with the library alone.
    ASSERT_TRUE(spinUntil([this] { return !requestsTo(*m_other, QStringLiteral("/api/info")).isEmpty(); },
                          std::chrono::seconds(30)));
    ASSERT_TRUE(spinUntil([this] { return page() && page()->isShown() && pageView() && m_tabs->currentIndex() == 0; },
                          std::chrono::seconds(30)))
        << m_harness->currentPageName().toStdString();
    EXPECT_EQ(tabIds(), QStringList{QStringLiteral("Archives")});
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(SettingsMainTest, AnAddressWithUserInformationIsNeverShown)
{
    QString address = m_other->baseUrl().toString();
    address.replace(QStringLiteral("://"), QStringLiteral("://someone:hunter2@"));
    openSettings(address);
    ASSERT_FALSE(HasFatalFailure());
    clickShown(QStringLiteral("ProfileSelection"));
    ASSERT_TRUE(spinUntil([this] { return selector()->property("popup").value<QObject *>()->property("opened").toBool(); }));

    const QQuickItem *leak = findItemWhere(window()->contentItem(), [](QQuickItem *item) {
        if (!item->isVisible())
            return false;
        const QString text = item->property("text").toString() + item->property("displayText").toString() +
                             item->property("ToolTip.text").toString();
        return text.contains(QStringLiteral("hunter2")) || text.contains(QStringLiteral("someone"));
    });
    EXPECT_EQ(leak, nullptr) << (leak ? leak->objectName().toStdString() : std::string());
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(SettingsMainTest, TheToolsStartPageListsItsToolsGreyedOutAndOpensNothing)
{
    openHostPage();
    ASSERT_FALSE(HasFatalFailure());
    openByButton(QStringLiteral("ToolsButton"), QStringLiteral("Tools"), QStringLiteral("ToolsMain"));
    ASSERT_FALSE(HasFatalFailure());
    saveGrab(QStringLiteral("Tools-Main.png"));

    struct Row
    {
        const char *row;
        const char *title;
        int glyph;
    };
    const Row rows[] = {
        {"DeduplicatorRow", "Deduplicator", 0xE8C8},
        {"BulkEditorRow", "Bulk Editor", 0xE932},
        {"RegistryManagerRow", "Registry Manager (DEBUG)", 0xEA86},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.row);
        QQuickItem *shown = shownItem(QString::fromLatin1(row.row));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->property("title").toString(), QString::fromLatin1(row.title));
        EXPECT_EQ(shown->property("glyph").toInt(), row.glyph);
        EXPECT_FALSE(shown->isEnabled());
        EXPECT_TRUE(shown->property("isButton").toBool());
        EXPECT_EQ(shown->property("rightGlyph").toInt(), 0xE76C);
        clickShown(QString::fromLatin1(row.row));
        QTest::keyClick(window(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(breadcrumb(), QStringList{QStringLiteral("Tools")});
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
