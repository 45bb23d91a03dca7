#include "Shared/Models/ServerProfile.h"
#include "tests/Ui/Pages/LoadingPageFixture.h"

#include <QQuickItem>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

class FirstRunPageTest : public DesktopStartFixture
{
protected:
    [[nodiscard]] QQuickItem *row(int index) const { return pageItem(QStringLiteral("ProfileRow%1").arg(index)); }
    [[nodiscard]] int rowCount() const
    {
        QQuickItem *list = pageItem(QStringLiteral("ProfileList"));
        return list ? list->property("count").toInt() : -1;
    }
    [[nodiscard]] static QString rowText(QQuickItem *row, const char *part)
    {
        QQuickItem *label = findItem(row, QString::fromLatin1(part));
        return label ? label->property("text").toString() : QString();
    }
};

TEST_F(FirstRunPageTest, WithoutAProfileItGreetsAndOffersOnlyTheAddButton)
{
    QmlWarnings warnings;
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));

    EXPECT_EQ(shownText(QStringLiteral("WelcomeText")), text("Pages/FirstRunPage/Welcome/Text"));
    EXPECT_TRUE(shown(pageItem(QStringLiteral("WelcomeText"))));
    EXPECT_TRUE(shown(pageItem(QStringLiteral("CreateText"))));
    EXPECT_EQ(shownText(QStringLiteral("CreateText")), text("Pages/FirstRunPage/Create/Text"));
    EXPECT_FALSE(shown(pageItem(QStringLiteral("ContinueText"))));
    EXPECT_TRUE(shown(pageItem(QStringLiteral("AddProfileButton"))));
    EXPECT_EQ(rowCount(), 0);
    EXPECT_TRUE(shown(pageItem(QStringLiteral("Splash"))));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(FirstRunPageTest, TheProfilesAppearInTheirStoredOrderAndARowClickContinuesWithIt)
{
    QmlWarnings warnings;
    // Server-given or not, the names are the user's text and shown as written.
    addProfile(QStringLiteral("<b>Zeta</b>"), unreachableAddress());
    const auto second = addProfile(QStringLiteral("Alpha"), unreachableAddress());
    // A user name and password in the address are never shown.
    addProfile(QStringLiteral("Middle"), QStringLiteral("https://reader:hunter2@lrr.example.org/"));
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));

    ASSERT_EQ(rowCount(), 3);
    EXPECT_EQ(rowText(row(0), "RowName"), QStringLiteral("<b>Zeta</b>"));
    EXPECT_EQ(findItem(row(0), QStringLiteral("RowName"))->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(rowText(row(1), "RowName"), QStringLiteral("Alpha"));
    EXPECT_EQ(rowText(row(1), "RowAddress"), second->serverAddress());
    EXPECT_EQ(rowText(row(2), "RowName"), QStringLiteral("Middle"));
    EXPECT_EQ(rowText(row(2), "RowAddress"), QStringLiteral("https://lrr.example.org/"));
    EXPECT_TRUE(shown(pageItem(QStringLiteral("ContinueText"))));
    EXPECT_FALSE(shown(pageItem(QStringLiteral("CreateText"))));

    // Left of the row's centre: on the name, away from the menu button at the right end.
    QQuickItem *target = row(1);
    const QPointF onName = target->mapToScene(QPointF(target->width() / 4, target->height() / 2));
    QTest::mouseClick(m_harness->window(), Qt::LeftButton, Qt::NoModifier, onName.toPoint());

    ASSERT_TRUE(waitForPage(QStringLiteral("LoadingPage")));
    ASSERT_NE(settings()->profile(), nullptr);
    EXPECT_EQ(settings()->profile()->uid(), second->uid());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(FirstRunPageTest, TheMenuButtonOpensTheMenuWithoutContinuing)
{
    QmlWarnings warnings;
    addProfile(QStringLiteral("Home"), unreachableAddress());
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    ASSERT_EQ(rowCount(), 1);

    click(findItem(row(0), QStringLiteral("ProfileMenuButton")));
    QObject *menu = findObject(row(0), QStringLiteral("ProfileMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return menu->property("opened").toBool(); }));

    // Give a wrongly wired row every chance to navigate.
    MainWindowHarness::waitFor([] { return false; }, 300);
    EXPECT_EQ(m_harness->currentPageName(), QStringLiteral("FirstRunPage"));
    EXPECT_EQ(settings()->profile(), nullptr);
    QObject *edit = findObject(menu, QStringLiteral("EditProfileItem"));
    QObject *remove = findObject(menu, QStringLiteral("DeleteProfileItem"));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(edit->property("text").toString(), text("Settings/Profiles/Edit/Text"));
    EXPECT_EQ(remove->property("text").toString(), text("Settings/Profiles/Delete/Text"));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
