/*
 * Checks how the settings page adds, edits, removes and continues with server profiles. Each test
 * scripts the answer of the profile dialog or of the platform's question, runs a page command, and
 * then looks at the profile list, the REST client and the pages that were navigated to. The
 * fixture starts with a single profile named "Fake", which is also the current one, so the
 * expected list sizes count from one.
 */
#include "tests/Shared/ViewModels/Settings/SettingsPageFixture.h"

#include <QSignalSpy>

namespace Tavrel::Testing {
namespace {

using Shared::Models::IDialogResult;
using Shared::Models::Pages;
using Shared::Models::PagesTransition;
using Shared::Models::ServerProfile;
using Shared::ViewModels::SettingsPageViewModel;

TEST(SettingsAddress, OnlyAnExactSchemeIsKept)
{
    const struct
    {
        const char *typed;
        const char *stored;
    } cases[] = {
        {"192.168.1.5:3000", "http://192.168.1.5:3000"},
        {"http://shelf.local", "http://shelf.local"},
        {"https://shelf.local/lrr", "https://shelf.local/lrr"},
        {"HTTPS://shelf.local", "http://HTTPS://shelf.local"},
        {"Http://shelf.local", "http://Http://shelf.local"},
        {"httpshelf", "http://httpshelf"},
        {"", "http://"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SettingsPageViewModel::completeAddress(QString::fromLatin1(c.typed)), QString::fromLatin1(c.stored))
            << c.typed;
}

class SettingsProfiles : public SettingsPageFixture
{
};

TEST_F(SettingsProfiles, AddingStoresTheDialogsFieldsOnlyOnPrimary)
{
    m_dialog.name = QStringLiteral("Second");
    m_dialog.address = QStringLiteral("shelf.local:3000");
    m_dialog.apiKey = QStringLiteral("k");
    m_dialog.integration = true;

    // Both ways of declining leave the list at the one profile it started with, although the
    // dialog's fields are filled in.
    for (IDialogResult answer : {IDialogResult::None, IDialogResult::Secondary}) {
        m_dialog.answer = answer;
        run(model().addProfile());
        EXPECT_EQ(m_settings->profiles().size(), 1);
    }

    m_dialog.answer = IDialogResult::Primary;
    run(model().addProfile());
    ASSERT_EQ(m_settings->profiles().size(), 2);
    const std::shared_ptr<ServerProfile> added = m_settings->profiles().last();
    EXPECT_EQ(added->name(), QStringLiteral("Second"));
    // The address was typed without a scheme and is stored with one.
    EXPECT_EQ(added->serverAddress(), QStringLiteral("http://shelf.local:3000"));
    EXPECT_EQ(added->serverApiKey(), QStringLiteral("k"));
    EXPECT_TRUE(added->integration());
    // The new profile does not become current behind the user's back.
    EXPECT_EQ(m_settings->profile()->uid(), m_profile->uid());

    // Two declined dialogs and one accepted. Each opened for adding and with an empty name, so
    // nothing typed into one turns up in the next.
    ASSERT_EQ(m_dialog.shown.size(), 3);
    for (const ProfileDialogScript::Shown &shown : m_dialog.shown) {
        EXPECT_FALSE(shown.editing);
        EXPECT_TRUE(shown.name.isEmpty());
    }
}

TEST_F(SettingsProfiles, EditingTheCurrentProfileRebuildsTheClient)
{
    // Holding the old client keeps it alive, so a new one cannot be given the same memory address
    // and the pointer comparison at the end is reliable.
    const std::shared_ptr<Shared::Http::RestClient> before = m_api->client();
    m_dialog.answer = IDialogResult::Primary;
    m_dialog.name = QStringLiteral("Renamed");
    // The address stays the same, so the client has to be rebuilt even though only the name and
    // key differ.
    m_dialog.address = m_server->baseUrl().toString();
    m_dialog.apiKey = QStringLiteral("another key");
    run(model().editProfile(m_profile));

    ASSERT_EQ(m_dialog.shown.size(), 1);
    // The dialog opens for editing with the stored values, recorded before the script replaced
    // them.
    EXPECT_TRUE(m_dialog.shown[0].editing);
    EXPECT_EQ(m_dialog.shown[0].name, QStringLiteral("Fake"));
    EXPECT_EQ(m_dialog.shown[0].address, m_server->baseUrl().toString());
    EXPECT_EQ(m_dialog.shown[0].apiKey, m_server->apiKey());

    EXPECT_EQ(m_profile->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(m_profile->serverApiKey(), QStringLiteral("another key"));
    EXPECT_NE(m_api->client(), before);
}

TEST_F(SettingsProfiles, EditingAnotherProfileLeavesTheClientAlone)
{
    // Added to the list without becoming current, so the client does not depend on it.
    const std::shared_ptr<ServerProfile> other =
        m_settings->addProfile(QStringLiteral("Other"), QStringLiteral("http://other.local"), QString(), false);
    const std::shared_ptr<Shared::Http::RestClient> before = m_api->client();

    m_dialog.answer = IDialogResult::Primary;
    m_dialog.name = QStringLiteral("Other");
    m_dialog.address = QStringLiteral("other.local:8080");
    run(model().editProfile(other));
    EXPECT_EQ(other->serverAddress(), QStringLiteral("http://other.local:8080"));
    // The edit was stored, yet the client is the same object: only changes to the current profile
    // concern the connection.
    EXPECT_EQ(m_api->client(), before);

    // Closed without saving: the profile stays as it was.
    m_dialog.answer = IDialogResult::None;
    m_dialog.name = QStringLiteral("Dropped");
    run(model().editProfile(other));
    EXPECT_EQ(other->name(), QStringLiteral("Other"));
}

TEST_F(SettingsProfiles, RemovingAsksWithTheProfilesName)
{
    m_platform->questionAnswer = IDialogResult::None;
    run(model().removeProfile(m_profile));

    ASSERT_EQ(m_platform->questions.size(), 1);
    const RecordingPlatform::Question &question = m_platform->questions[0];
    // Title and buttons are expected as their keys, the content as finished text with the
    // profile's name filled in.
    EXPECT_EQ(question.title, QStringLiteral("Settings/Profiles/RemoveDialog/Title"));
    EXPECT_EQ(question.primary, QStringLiteral("Settings/Profiles/RemoveDialog/PrimaryButtonText"));
    EXPECT_TRUE(question.secondary.isEmpty());
    EXPECT_EQ(question.close, QStringLiteral("Settings/Profiles/RemoveDialog/CloseButtonText"));
    EXPECT_EQ(question.content.toString(), QStringLiteral("Do you want to remove \"Fake\"?"));
    // Not answered with Primary: nothing goes.
    EXPECT_EQ(m_settings->profiles().size(), 1);
    EXPECT_TRUE(m_platform->pages.isEmpty());
}

// The page leaves for the first run when the removed profile was the current one or when none is
// left; otherwise it stays where it is.
struct RemoveCase
{
    // Becomes part of the test's name, so it has to be unique among the cases and made of letters
    // and digits.
    const char *what;
    bool removeCurrent;
    // May be false only if removeCurrent is true, or there would be no profile to remove.
    bool keepAnother;
    bool leavesForFirstRun;
};

class SettingsProfileRemoval : public SettingsProfiles, public ::testing::WithParamInterface<RemoveCase>
{
};

TEST_P(SettingsProfileRemoval, LeavesForTheFirstRunPageOnlyWithoutTheCurrentOrAnyProfile)
{
    const RemoveCase &c = GetParam();
    const std::shared_ptr<ServerProfile> other =
        c.keepAnother
            ? m_settings->addProfile(QStringLiteral("Other"), QStringLiteral("http://other.local"), QString(), false)
            : nullptr;
    // Tabs are opened first so that closing them, or leaving them alone, can be seen afterwards.
    m_tabs->openTab(Shared::Models::Tab::Archives);
    m_tabs->openTab(Shared::Models::Tab::Settings);
    const qsizetype tabs = m_tabs->tabItems().size();
    ASSERT_GT(tabs, 0);

    m_platform->questionAnswer = IDialogResult::Primary;
    const std::shared_ptr<ServerProfile> removed = c.removeCurrent ? m_profile : other;
    run(model().removeProfile(removed));

    for (const std::shared_ptr<ServerProfile> &left : m_settings->profiles())
        EXPECT_NE(left->uid(), removed->uid());
    // Leaving closes all tabs and navigates exactly once; staying keeps the number of tabs and
    // navigates nowhere.
    if (c.leavesForFirstRun) {
        EXPECT_TRUE(m_tabs->tabItems().isEmpty());
        ASSERT_EQ(m_platform->pages.size(), 1);
        EXPECT_EQ(m_platform->pages[0].page, Pages::FirstRun);
        EXPECT_EQ(m_platform->pages[0].transition, PagesTransition::DrillIn);
    } else {
        EXPECT_EQ(m_tabs->tabItems().size(), tabs);
        EXPECT_TRUE(m_platform->pages.isEmpty());
    }
}

// In the second case "Other" is still in the list and the page leaves all the same, because the
// profile in use is gone. In the first, the current profile remains and nothing moves.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsProfileRemoval,
                         ::testing::Values(RemoveCase{"another", false, true, false},
                                           RemoveCase{"currentWithOthersLeft", true, true, true},
                                           RemoveCase{"theOnlyOne", true, false, true}),
                         [](const ::testing::TestParamInfo<RemoveCase> &param) {
                             return std::string(param.param.what);
                         });

TEST_F(SettingsProfiles, ContinuingMakesTheProfileCurrentAndConnects)
{
    const std::shared_ptr<ServerProfile> other =
        m_settings->addProfile(QStringLiteral("Other"), QStringLiteral("http://other.local"), QString(), false);
    // Set to true so that the change to false can be seen.
    m_settings->setFirstStartup(true);

    // Everything checked below has happened by the time this call returns, with no task to wait
    // for.
    model().continueProfile(other);

    EXPECT_EQ(m_settings->profile()->uid(), other->uid());
    EXPECT_FALSE(m_settings->firstStartup());
    ASSERT_EQ(m_platform->pages.size(), 1);
    // Continuing leads to the loading page, not straight to the library.
    EXPECT_EQ(m_platform->pages[0].page, Pages::Loading);
    EXPECT_EQ(m_platform->pages[0].transition, PagesTransition::DrillIn);
}

TEST_F(SettingsProfiles, CommandsTakeOnlyProfilesOfTheList)
{
    // A view may hand in a profile that is gone, or anything else: no dialog, no change.
    ServerProfile stray(QStringLiteral("Stray"), QStringLiteral("http://stray.local"), QString(), false);
    QObject unrelated;
    // Three kinds of wrong argument: a proper profile that is not in the list, an object of
    // another type, and null. The first shows that checking the type is not enough and that
    // membership in the list decides.
    for (QObject *profile : {static_cast<QObject *>(&stray), &unrelated, static_cast<QObject *>(nullptr)}) {
        model().editProfileCommand(profile);
        model().removeProfileCommand(profile);
        model().continueProfileCommand(profile);
    }
    // Each of the three commands would leave its own trace: editing a shown dialog, removing a
    // question, and continuing a page and a new current profile.
    EXPECT_TRUE(m_dialog.shown.isEmpty());
    EXPECT_TRUE(m_platform->questions.isEmpty());
    EXPECT_TRUE(m_platform->pages.isEmpty());
    EXPECT_EQ(m_settings->profile()->uid(), m_profile->uid());
}

} // namespace
} // namespace Tavrel::Testing
