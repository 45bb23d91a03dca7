/*
 * Drives the profile dialog in a real window with clicks and key presses, from the first-run page
 * to the stored profile and its row. The fixture finds items by object name, or by text for the
 * dialog's own buttons, and treats an invisible item as absent, so visibility tells whether the
 * dialog is open or a complaint is shown. A test first brings up the page, then opens the dialog,
 * and waits on a condition wherever an effect may come later than the click. Each test also
 * collects QML warnings from before the start and expects none at its end.
 */
#include "Shared/Models/Enums.h"
#include "Shared/Models/ServerProfile.h"
#include "Ui/Views/Dialogs/ServerProfileDialog.h"
#include "tests/Ui/Pages/LoadingPageFixture.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Dialog;

// The profile dialog as the first-run page opens it, driven with the mouse and the keyboard.
class ServerProfileDialogWindowTest : public DesktopStartFixture
{
protected:
    // Must return void, because the ASSERT macros leave it with a plain return.
    void startOnFirstRun()
    {
        ASSERT_TRUE(start());
        QQuickWindow *window = m_harness->window();
        // Keyboard focus belongs to the active window, so this comes before any typing.
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
        ASSERT_TRUE(platform()->hasDialog(static_cast<int>(Dialog::ServerProfile)))
            << "the platform service maps the profile dialog";
    }

    // A field of the dialog shown over the window, or null while none is.
    [[nodiscard]] QQuickItem *field(const char *name) const
    {
        QQuickItem *found = findItem(m_harness->window()->contentItem(), QString::fromLatin1(name));
        // An item can exist in the tree while it is hidden, such as the error label with nothing
        // to say; that counts as not there.
        return found && found->isVisible() ? found : nullptr;
    }

    // The name field stands for the whole dialog: while it is visible, the dialog is open.
    [[nodiscard]] bool dialogOpen() const { return field("ProfileName") != nullptr; }

    // The visible button whose text this is, anywhere in the window (the dialog's own buttons have no names).
    [[nodiscard]] QQuickItem *button(const QString &text) const
    {
        return buttonIn(m_harness->window()->contentItem(), text);
    }

    void typeInto(const char *name, const QString &keys, bool toTheEnd = false)
    {
        QQuickItem *target = field(name);
        ASSERT_NE(target, nullptr) << name;
        click(target);
        // Keys go to the window and from there to the focused item. Without this wait the first
        // ones could land in the field that had the focus before.
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return target->hasActiveFocus(); })) << name;
        if (toTheEnd)
            QTest::keyClick(m_harness->window(), Qt::Key_End);
        typeKeys(keys);
    }

    // QtTest types a text only into widgets; a window gets it one key at a time.
    void typeKeys(const QString &keys) const
    {
        // The key is passed as a Latin-1 character, and QChar turns anything outside that range
        // into 0, so callers keep to Latin-1 text.
        for (const QChar key : keys)
            QTest::keyClick(m_harness->window(), key.toLatin1());
    }

    // A hidden or absent field gives the same empty string as a cleared one, so an empty result
    // alone does not prove that the field is shown.
    [[nodiscard]] QString fieldText(const char *name) const
    {
        QQuickItem *found = field(name);
        return found ? found->property("text").toString() : QString();
    }

    // Rows count from 0. The menu is looked up as a plain object because a popup is not an item in
    // Qt Quick; its entry is an item and can be clicked.
    void openRowMenuItem(int row, const char *item)
    {
        QQuickItem *rowItem = pageItem(QStringLiteral("ProfileRow%1").arg(row));
        ASSERT_NE(rowItem, nullptr);
        click(findItem(rowItem, QStringLiteral("ProfileMenuButton")));
        QObject *menu = findObject(rowItem, QStringLiteral("ProfileMenu"));
        ASSERT_NE(menu, nullptr);
        // A popup's "opened" turns true only when its opening transition has ended, so the entry
        // no longer moves under the click.
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return menu->property("opened").toBool(); }));
        auto *entry = qobject_cast<QQuickItem *>(findObject(menu, QString::fromLatin1(item)));
        ASSERT_NE(entry, nullptr);
        // An entry without a width has not been laid out yet and offers no place to click.
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return entry->isVisible() && entry->width() > 0; }));
        click(entry);
    }

private:
    // Searches depth first and returns the first match in child order. A hidden item ends the
    // search for its whole branch, so buttons of a closed dialog are not found.
    static QQuickItem *buttonIn(QQuickItem *root, const QString &text)
    {
        if (!root || !root->isVisible())
            return nullptr;
        // The button class is private to Qt Quick Controls, so it is recognised by its class name
        // instead of a cast.
        if (root->inherits("QQuickAbstractButton") && root->property("text").toString() == text)
            return root;
        const auto children = root->childItems();
        for (QQuickItem *child : children) {
            if (QQuickItem *found = buttonIn(child, text))
                return found;
        }
        return nullptr;
    }
};

TEST_F(ServerProfileDialogWindowTest, TypingAValidProfileEnablesAddAndTheNewRowShowsAtOnce)
{
    QmlWarnings warnings;
    startOnFirstRun();
    ASSERT_TRUE(shown(pageItem(QStringLiteral("CreateText"))));

    click(pageItem(QStringLiteral("AddProfileButton")));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return dialogOpen(); }));
    EXPECT_EQ(fieldText("ProfileServerAddress"), QStringLiteral("http://"));
    // The pointer is kept and asked again after each edit, to see this one button change its
    // state.
    QQuickItem *add = button(text("Dialogs/ServerProfile/Dialog/PrimaryButtonText"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_NE(button(text("Dialogs/ServerProfile/Dialog/CloseButtonText")), nullptr);

    typeInto("ProfileName", QStringLiteral("Home"));
    EXPECT_FALSE(add->isEnabled()) << "the address is still the bare scheme";
    EXPECT_FALSE(field("ProfileError")) << "and nothing complains yet";
    // Enter answers only for a valid profile.
    QTest::keyClick(m_harness->window(), Qt::Key_Return);
    // The condition never holds, so this waits out the whole time and gives a wrongly accepted
    // Enter the chance to close the dialog before the check.
    MainWindowHarness::waitFor([] { return false; }, 100);
    ASSERT_TRUE(dialogOpen());

    typeInto("ProfileServerAddress", QStringLiteral("127.0.0.1:%1/").arg(m_server->port()), true);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(field("ProfileError"));

    click(add);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !dialogOpen(); }));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return shown(pageItem(QStringLiteral("ProfileRow0"))); }));
    ASSERT_EQ(settings()->profiles().size(), 1);
    const auto profile = settings()->profiles().constFirst();
    EXPECT_EQ(profile->name(), QStringLiteral("Home"));
    EXPECT_EQ(profile->serverAddress(), QStringLiteral("http://127.0.0.1:%1/").arg(m_server->port()));
    EXPECT_EQ(profile->serverApiKey(), QString()) << "an empty key is allowed";
    EXPECT_TRUE(shown(pageItem(QStringLiteral("ContinueText"))));
    EXPECT_FALSE(shown(pageItem(QStringLiteral("CreateText"))));
    // Adding a profile changes the page's text and rows but does not leave the page.
    EXPECT_EQ(m_harness->currentPageName(), QStringLiteral("FirstRunPage"));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ServerProfileDialogWindowTest, ComplaintsShowWhileTypingAndEnterAddsAValidProfile)
{
    QmlWarnings warnings;
    startOnFirstRun();
    click(pageItem(QStringLiteral("AddProfileButton")));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return dialogOpen(); }));

    typeInto("ProfileName", QStringLiteral("Home"));
    typeInto("ProfileServerAddress", QString(), true);
    QTest::keyClick(m_harness->window(), Qt::Key_Backspace);
    EXPECT_EQ(fieldText("ProfileServerAddress"), QStringLiteral("http:/"));
    ASSERT_NE(field("ProfileError"), nullptr);
    EXPECT_EQ(fieldText("ProfileError"), text("Dialogs/ServerProfile/ErrorInvalidAddress"));
    EXPECT_EQ(field("ProfileError")->property("color").value<QColor>(), QColor(0xFF, 0x41, 0x41));

    for (int i = 0; i < 6; ++i)
        QTest::keyClick(m_harness->window(), Qt::Key_Backspace);
    EXPECT_EQ(fieldText("ProfileServerAddress"), QString());
    EXPECT_EQ(fieldText("ProfileError"), text("Dialogs/ServerProfile/ErrorNoAddress"));

    // The address field still has the focus, so the keys need no new click.
    typeKeys(QStringLiteral("http://nas:3000"));
    EXPECT_FALSE(field("ProfileError"));
    QTest::keyClick(m_harness->window(), Qt::Key_Return);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !dialogOpen(); }));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return settings()->profiles().size() == 1; }));
    EXPECT_EQ(settings()->profiles().constFirst()->serverAddress(), QStringLiteral("http://nas:3000"));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ServerProfileDialogWindowTest, TheKeyStaysMaskedUntilTheUserRevealsIt)
{
    QmlWarnings warnings;
    startOnFirstRun();
    click(pageItem(QStringLiteral("AddProfileButton")));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return dialogOpen(); }));

    typeInto("ProfileServerApiKey", QStringLiteral("s3cret"));
    QQuickItem *key = field("ProfileServerApiKey");
    ASSERT_NE(key, nullptr);
    // Masking affects only what is drawn: "text" keeps the real key, while "displayText" is what
    // the user sees and must not contain it.
    EXPECT_EQ(key->property("text").toString(), QStringLiteral("s3cret"));
    EXPECT_EQ(key->property("echoMode").toInt(), 2) << "TextInput.Password";
    EXPECT_FALSE(key->property("displayText").toString().contains(QStringLiteral("s3cret")));

    // The button works as a toggle: the first click shows the key and the second masks it again.
    click(field("RevealApiKey"));
    EXPECT_EQ(key->property("echoMode").toInt(), 0) << "TextInput.Normal";
    EXPECT_EQ(key->property("displayText").toString(), QStringLiteral("s3cret"));

    click(field("RevealApiKey"));
    EXPECT_EQ(key->property("echoMode").toInt(), 2);
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ServerProfileDialogWindowTest, EditingOffersSaveAndCancelChangesNothing)
{
    QmlWarnings warnings;
    // Stored before the start, so that the page has a row 0 whose menu can be opened.
    addProfile(QStringLiteral("Home"), QStringLiteral("http://nas:3000/"), QStringLiteral("stored-key"));
    startOnFirstRun();

    openRowMenuItem(0, "EditProfileItem");
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return dialogOpen(); }));
    EXPECT_EQ(fieldText("ProfileName"), QStringLiteral("Home"));
    EXPECT_EQ(fieldText("ProfileServerAddress"), QStringLiteral("http://nas:3000/"));
    EXPECT_EQ(fieldText("ProfileServerApiKey"), QStringLiteral("stored-key"));
    EXPECT_EQ(field("ProfileServerApiKey")->property("echoMode").toInt(), 2) << "a stored key opens masked too";
    QQuickItem *save = button(text("Generic/Save"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isEnabled()) << "a stored profile is valid as it stands";

    // The field now reads "Home changed", but this lives in the dialog alone until Save.
    typeInto("ProfileName", QStringLiteral(" changed"), true);
    click(button(text("Dialogs/ServerProfile/Dialog/CloseButtonText")));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !dialogOpen(); }));
    // Leaves time for a late write to arrive, so that the checks below would notice it.
    MainWindowHarness::waitFor([] { return false; }, 100);

    ASSERT_EQ(settings()->profiles().size(), 1);
    const auto profile = settings()->profiles().constFirst();
    EXPECT_EQ(profile->name(), QStringLiteral("Home"));
    EXPECT_EQ(profile->serverAddress(), QStringLiteral("http://nas:3000/"));
    EXPECT_EQ(profile->serverApiKey(), QStringLiteral("stored-key"));
    // The row is checked besides the settings, since it could show the edited name while the
    // stored one is unchanged.
    EXPECT_EQ(findItem(pageItem(QStringLiteral("ProfileRow0")), QStringLiteral("RowName"))->property("text"),
              QStringLiteral("Home"));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
