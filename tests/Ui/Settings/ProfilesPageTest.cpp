#include "Shared/Messages/Messenger.h"
#include "Shared/Messages/ShowNotification.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/TabsService.h"
#include "Ui/Services/FileDialogService.h"
#include "tests/Support/FileBytes.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Ui/Settings/SettingsPageFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QList>
#include <QQuickItem>
#include <QUrl>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

using Shared::Messages::Notification;
using Shared::Messages::ShowNotification;
using Ui::Services::FileDialogService;

class ProfilesPageTest : public SettingsPageFixture
{
protected:
    void SetUp() override
    {
        SettingsPageFixture::SetUp();
        Shared::Messages::Messenger::defaultInstance().registerRecipient<ShowNotification>(
            &m_recipient, [this](QObject &, const ShowNotification &message) { m_notifications.append(message.value()); });
    }

    void TearDown() override
    {
        Shared::Messages::Messenger::defaultInstance().unregisterAll(&m_recipient);
        FileDialogService::setSaveHandler({});
        SettingsPageFixture::TearDown();
    }

    void openProfiles() { openPage(QStringLiteral("Profiles.qml"), QStringLiteral("ProfilesPage")); }

    [[nodiscard]] QQuickItem *row(int index) const
    {
        return findItem(page(), QStringLiteral("ProfileRow%1").arg(index));
    }
    [[nodiscard]] int rowCount() const
    {
        QQuickItem *list = findItem(page(), QStringLiteral("ProfileList"));
        return list ? list->property("count").toInt() : -1;
    }
    [[nodiscard]] static QString rowText(QQuickItem *row, const char *part)
    {
        QQuickItem *label = row ? findItem(row, QString::fromLatin1(part)) : nullptr;
        return label ? label->property("text").toString() : QString();
    }

    void openRowMenuItem(int index, const char *entryName)
    {
        QQuickItem *target = row(index);
        ASSERT_NE(target, nullptr);
        clickOn(findItem(target, QStringLiteral("ProfileMenuButton")));
        QObject *menu = findObject(target, QStringLiteral("ProfileMenu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return menu->property("opened").toBool(); }));
        auto *entry = qobject_cast<QQuickItem *>(findObject(menu, QString::fromLatin1(entryName)));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return entry->isVisible() && entry->width() > 0; }));
        click(entry);
    }

    // Answers the dialog shown with its button of this text.
    void answer(const QString &title, const char *buttonName)
    {
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return dialogTitle() == title; })) << title.toStdString();
        QQuickItem *button = visible(QString::fromLatin1(buttonName));
        ASSERT_NE(button, nullptr) << buttonName;
        click(button);
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return dialogTitle().isEmpty(); }));
    }

    // The profiles stored in the file, by name.
    [[nodiscard]] static QStringList storedNames(const QString &path)
    {
        QStringList names;
        const QJsonArray profiles = QJsonDocument::fromJson(fileBytes(path)).array();
        for (const QJsonValue &profile : profiles)
            names.append(profile.toObject().value(QStringLiteral("name")).toString());
        return names;
    }

    void answerSaveDialog(const QString &path)
    {
        FileDialogService::setSaveHandler([this, path](Ui::Services::SaveFileOptions options) -> QCoro::Task<QString> {
            m_saveAsked.append(options);
            co_return QString(path);
        });
    }

    QObject m_recipient;
    QList<Notification> m_notifications;
    QList<Ui::Services::SaveFileOptions> m_saveAsked;
};

TEST_F(ProfilesPageTest, OpeningThePageWritesNothingAndItShowsTheStoredValuesAsTheyChange)
{
    QmlWarnings warnings;
    addProfile(QStringLiteral("Home"), unreachableAddress());
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    runTask(settings()->flushProfileSave());
    const QStringList files{roamedSettingsPath(), localSettingsPath(), defaultProfilesPath()};
    QList<QByteArray> before;
    for (const QString &file : files)
        before.append(fileBytes(file));

    openProfiles();
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem *toggle = on("AutoLoginSwitch");
    QQuickItem *combo = on("SessionMode");
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(toggle->property("checked").toBool()) << "connecting on start is the default";
    EXPECT_EQ(combo->property("currentIndex").toInt(), 1);
    EXPECT_EQ(combo->property("displayText").toString(), text("Settings/Profiles/SessionMode/Ask"));
    EXPECT_EQ(on("LocationRow")->property("description").toString(), defaultProfilesPath());
    EXPECT_EQ(rowCount(), 1);

    // Give a page that writes on its own bindings every chance to do so.
    MainWindowHarness::waitFor([] { return false; }, 300);
    runTask(settings()->flushProfileSave());
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(fileBytes(files.at(i)), before.at(i)) << files.at(i).toStdString();

    // Stored elsewhere (the start page's restore question, another window): the page follows.
    settings()->setSessionMode(Shared::Models::SessionMode::Always);
    settings()->setAutoLogin(false);
    EXPECT_TRUE(MainWindowHarness::waitFor([&] { return combo->property("currentIndex").toInt() == 2; }));
    EXPECT_TRUE(MainWindowHarness::waitFor([&] { return !toggle->property("checked").toBool(); }));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ProfilesPageTest, TheSwitchAndTheComboStoreWhatTheUserPicksAtOnce)
{
    QmlWarnings warnings;
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    openProfiles();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(rowCount(), 0) << "no profile: only the add button";
    EXPECT_TRUE(isShown(on("AddProfileButton")));

    clickOn(on("AutoLoginSwitch"));
    EXPECT_TRUE(waitForStored(roamedSettingsPath(), QStringLiteral("AutoLogin"), false));
    EXPECT_FALSE(settings()->autoLogin());

    QQuickItem *combo = on("SessionMode");
    ASSERT_NE(combo, nullptr);
    combo->forceActiveFocus();
    QTest::keyClick(m_harness->window(), Qt::Key_Down);
    EXPECT_TRUE(waitForStored(roamedSettingsPath(), QStringLiteral("SessionMode"), 2));
    EXPECT_EQ(settings()->sessionMode(), Shared::Models::SessionMode::Always);
    EXPECT_EQ(combo->property("displayText").toString(), text("Settings/Profiles/SessionMode/Always"));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ProfilesPageTest, AddedAndEditedProfilesAreStoredAndListedWithoutTheirUserInfo)
{
    QmlWarnings warnings;
    addProfile(QStringLiteral("Secret"), QStringLiteral("http://reader:hunter2@127.0.0.1:9/"));
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    QQuickWindow *window = m_harness->window();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    openProfiles();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(rowCount(), 1);
    EXPECT_EQ(rowText(row(0), "RowAddress"), QStringLiteral("http://127.0.0.1:9/"));

    clickOn(on("AddProfileButton"));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return visible(QStringLiteral("ProfileName")) != nullptr; }));
    click(visible(QStringLiteral("ProfileName")));
    typeKeys(QStringLiteral("Home"));
    click(visible(QStringLiteral("ProfileServerAddress")));
    QTest::keyClick(window, Qt::Key_End);
    typeKeys(QStringLiteral("127.0.0.1:3000"));
    answer(text("Dialogs/ServerProfile/Dialog/Title"), "PrimaryButton");
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return rowCount() == 2; }));
    EXPECT_EQ(rowText(row(1), "RowName"), QStringLiteral("Home"));
    EXPECT_EQ(rowText(row(1), "RowAddress"), QStringLiteral("http://127.0.0.1:3000"));
    EXPECT_TRUE(MainWindowHarness::waitFor([&] {
        return storedNames(defaultProfilesPath()) == QStringList{QStringLiteral("Secret"), QStringLiteral("Home")};
    })) << storedNames(defaultProfilesPath()).join(u',').toStdString();

    // The menu of the first row acts on that row's profile.
    openRowMenuItem(0, "EditProfileItem");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return visible(QStringLiteral("ProfileName")) != nullptr; }));
    click(visible(QStringLiteral("ProfileName")));
    QTest::keyClick(window, Qt::Key_End);
    typeKeys(QStringLiteral("2"));
    answer(text("Dialogs/ServerProfile/Dialog/Title"), "PrimaryButton");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(MainWindowHarness::waitFor([&] { return rowText(row(0), "RowName") == QStringLiteral("Secret2"); }));
    EXPECT_EQ(rowText(row(0), "RowAddress"), QStringLiteral("http://127.0.0.1:9/"));
    EXPECT_TRUE(MainWindowHarness::waitFor([&] {
        return storedNames(defaultProfilesPath()) == QStringList{QStringLiteral("Secret2"), QStringLiteral("Home")};
    }));

    // Nowhere on the page, in no text.
    const QList<QQuickItem *> all = findItems(page(), QStringLiteral("RowAddress"));
    for (QQuickItem *label : all)
        EXPECT_FALSE(label->property("text").toString().contains(QLatin1String("hunter2")));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST(ProfileAddressTest, AnAddressIsShownWithoutItsUserNameAndPassword)
{
    struct Case
    {
        const char *address;
        const char *shown;
    };
    const Case cases[] = {
        {"http://user:secret@lrr.example.org:3000/", "http://lrr.example.org:3000/"},
        {"https://user@lrr.example.org", "https://lrr.example.org"},
        {"http://lrr.example.org/path?q=a@b", "http://lrr.example.org/path?q=a@b"},
        {"http://127.0.0.1:3000", "http://127.0.0.1:3000"},
        // Not an address QUrl takes apart: the user-info goes all the same.
        {"http://us er:pa ss@host name/", "http://host name/"},
        {"user:secret@host:3000", "host:3000"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Shared::Models::ServerProfile::addressWithoutUserInfo(QString::fromUtf8(c.address)),
                  QString::fromUtf8(c.shown))
            << c.address;
    }
}

TEST_F(ProfilesPageTest, RemovingAnotherProfileKeepsTheTabsAndRemovingTheCurrentOneShowsTheFirstRunPage)
{
    QmlWarnings warnings;
    const auto current = addProfile(QStringLiteral("Current"));
    addProfile(QStringLiteral("Other"), unreachableAddress());
    makeCurrent(current);
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("HostTabPage")));
    const auto tabs = Shared::Services::Service::resolve<Shared::Services::TabsService>();
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !tabs->tabItems().isEmpty(); }));
    const qsizetype tabCount = tabs->tabItems().size();
    openProfiles();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(rowCount(), 2);

    // "No" keeps it.
    openRowMenuItem(1, "DeleteProfileItem");
    answer(text("Settings/Profiles/RemoveDialog/Title"), "CloseButton");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(rowCount(), 2);

    openRowMenuItem(1, "DeleteProfileItem");
    answer(text("Settings/Profiles/RemoveDialog/Title"), "PrimaryButton");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return rowCount() == 1; }));
    EXPECT_TRUE(MainWindowHarness::waitFor(
        [&] { return storedNames(defaultProfilesPath()) == QStringList{QStringLiteral("Current")}; }));
    MainWindowHarness::waitFor([] { return false; }, 200);
    EXPECT_EQ(m_harness->currentPageName(), QStringLiteral("HostTabPage"));
    EXPECT_EQ(tabs->tabItems().size(), tabCount);

    // The current one: every tab closes and the first-run page shows, with no selection made anywhere.
    openRowMenuItem(0, "DeleteProfileItem");
    answer(text("Settings/Profiles/RemoveDialog/Title"), "PrimaryButton");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    EXPECT_TRUE(tabs->tabItems().isEmpty());
    EXPECT_TRUE(MainWindowHarness::waitFor([&] { return storedNames(defaultProfilesPath()).isEmpty(); }));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ProfilesPageTest, ChangeWritesTheProfilesToThePickedFileFirstAndResetGoesBackToTheDefault)
{
    QmlWarnings warnings;
    addProfile(QStringLiteral("Home"), unreachableAddress());
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    runTask(settings()->flushProfileSave());
    const QByteArray oldBytes = fileBytes(defaultProfilesPath());
    openProfiles();
    ASSERT_FALSE(HasFatalFailure());

    const QString moved = QDir(testHome()).filePath(QStringLiteral("Sync/Tavrel profiles.json"));
    answerSaveDialog(moved);
    clickOn(on("ChangeLocationButton"));
    ASSERT_TRUE(MainWindowHarness::waitFor(
        [&] { return on("LocationRow")->property("description").toString() == moved; }));
    ASSERT_EQ(m_saveAsked.size(), 1);
    EXPECT_EQ(m_saveAsked.at(0).suggestedName, QStringLiteral("Profiles.json"));
    EXPECT_EQ(storedNames(moved), QStringList{QStringLiteral("Home")});
    const QFileDevice::Permissions everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                              QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
                                              QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(moved).permissions() & everyone, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(waitForStored(localSettingsPath(), QStringLiteral("ProfilesPathLocation"), moved));
    EXPECT_EQ(fileBytes(defaultProfilesPath()), oldBytes) << "the old file is left as it was";
    EXPECT_TRUE(m_notifications.isEmpty());

    // Later saves go to the new file.
    settings()->addProfile(QStringLiteral("Later"), QStringLiteral("http://127.0.0.1:4/"), QString(), false);
    EXPECT_TRUE(MainWindowHarness::waitFor(
        [&] { return storedNames(moved) == QStringList{QStringLiteral("Home"), QStringLiteral("Later")}; }));

    // A cancelled dialog changes nothing.
    answerSaveDialog(QString());
    clickOn(on("ChangeLocationButton"));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_saveAsked.size() == 2; }));
    EXPECT_EQ(settings()->profilesPathLocation(), moved);

    clickOn(on("LocationRow"));
    clickOn(on("ResetLocationButton"));
    EXPECT_TRUE(MainWindowHarness::waitFor(
        [&] { return on("LocationRow")->property("description").toString() == defaultProfilesPath(); }));
    EXPECT_TRUE(MainWindowHarness::waitFor(
        [&] { return !jsonFile(localSettingsPath()).contains(QStringLiteral("ProfilesPathLocation")); }));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ProfilesPageTest, AFileThatCannotBeWrittenKeepsTheOldLocationAndSaysWhy)
{
    QmlWarnings warnings;
    addProfile(QStringLiteral("Home"), unreachableAddress());
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    openProfiles();
    ASSERT_FALSE(HasFatalFailure());

    // A file stands where the folder would have to be.
    const QString blocker = QDir(testHome()).filePath(QStringLiteral("blocker"));
    writeBytes(blocker, "not a folder");
    const QString unwritable = QDir(blocker).filePath(QStringLiteral("Profiles.json"));
    answerSaveDialog(unwritable);
    clickOn(on("ChangeLocationButton"));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !m_notifications.isEmpty(); }));
    EXPECT_EQ(m_notifications.at(0).title, QStringLiteral("The profiles file was not moved"));
    EXPECT_TRUE(m_notifications.at(0).content.contains(unwritable)) << m_notifications.at(0).content.toStdString();
    EXPECT_EQ(settings()->profilesPathLocation(), defaultProfilesPath());
    EXPECT_EQ(on("LocationRow")->property("description").toString(), defaultProfilesPath());
    EXPECT_FALSE(jsonFile(localSettingsPath()).contains(QStringLiteral("ProfilesPathLocation")));

    // The old file is still the one saved to.
    settings()->addProfile(QStringLiteral("Later"), QStringLiteral("http://127.0.0.1:4/"), QString(), false);
    EXPECT_TRUE(MainWindowHarness::waitFor([&] {
        return storedNames(defaultProfilesPath()) == QStringList{QStringLiteral("Home"), QStringLiteral("Later")};
    }));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ProfilesPageTest, OpenShowsTheFolderOfTheProfilesFile)
{
    QmlWarnings warnings;
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    QList<QUrl> launched;
    platform()->setLauncher([&](const QUrl &address) {
        launched.append(address);
        return true;
    });
    openProfiles();
    ASSERT_FALSE(HasFatalFailure());
    clickOn(on("LocationRow"));
    QQuickItem *open = on("OpenFolderButton");
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return isShown(open); }));
    clickOn(open);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !launched.isEmpty(); }));
    EXPECT_EQ(launched, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(defaultProfilesPath()).absolutePath())});
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ProfilesPageTest, ThePageInTheLightAndTheDarkTheme)
{
    QmlWarnings warnings;
    addProfile(QStringLiteral("Home"), unreachableAddress());
    addProfile(QStringLiteral("Away"), QStringLiteral("https://user:pass@lrr.example.org/"));
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
    openProfiles();
    ASSERT_FALSE(HasFatalFailure());
    clickOn(on("LocationRow"));
    // The expander has folded out once the group under it no longer overlaps it.
    QQuickItem *lastRow = on("OpenFolderRow");
    QQuickItem *add = on("AddProfileButton");
    ASSERT_TRUE(MainWindowHarness::waitFor([&] {
        return isShown(lastRow) && lastRow->mapToScene(QPointF(0, lastRow->height())).y() + 32 <
                                       add->mapToScene(QPointF(0, 0)).y();
    }));
    // Away from the rows, so that none is drawn hovered.
    QTest::mouseMove(m_harness->window(), QPoint(5, m_harness->window()->height() - 5));
    for (const auto &[theme, name] : {std::pair{Shared::Models::AppTheme::Light, "Settings-Profiles.png"},
                                      std::pair{Shared::Models::AppTheme::Dark, "Settings-Profiles-dark.png"}}) {
        settings()->setTheme(theme);
        settleLook();
        const QString path = SettingsPageStack::grabPath(QString::fromLatin1(name));
        ASSERT_TRUE(saveScreenshot(m_harness->window(), path));
        EXPECT_TRUE(looksDrawn(path));
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
