/*
 * Checks two things the host page does when it opens: it shows the release notes once after an
 * update, and it tells of a newer release. Each table row is turned into stored markers, a program
 * version and server notes, or into a scripted check result, before the page acts on them. The
 * outcome is then read from the dialogs recorded in RecordingDesktopPlatform::opened, the fake
 * server's request log, the local settings and the page's notification. Many rows expect nothing
 * to happen, so the tests let pending work finish before they look.
 */
#include "tests/Ui/Pages/HostTabPageFixture.h"

#include <QTest>

#include <optional>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Dialog;
using Shared::Models::Version;

const QString changelogPath = QStringLiteral("/v1/tavrel/upgrade/changelog");

class HostTabPageUpdatesTest : public HostTabPageFixture
{
protected:
    [[nodiscard]] std::shared_ptr<ScriptedCheckUpdatesService> updates() const
    {
        // The cast gives null if another service is registered, and callers use the result
        // unchecked. Both calls sit in the callback given to openHostPage.
        return std::dynamic_pointer_cast<ScriptedCheckUpdatesService>(
            Shared::Services::Service::resolve<Shared::Services::UpdatesService>());
    }

    [[nodiscard]] int changelogRequests() const
    {
        // The count covers the whole log, so requests made while the page opened are included in
        // later calls.
        int count = 0;
        for (const Tools::FakeRequest &request : m_server->http().requestLog())
            count += request.path == changelogPath ? 1 : 0;
        return count;
    }

    // Lets a release-notes exchange that was started come to its end, so that "no dialog" is an answer.
    void settleChangelog() const
    {
        if (changelogRequests() == 0)
            return;
        // The server being idle only means that its answer has left. The extra wait gives the
        // program time to read it and open a dialog.
        EXPECT_TRUE(spinUntil([this] { return m_server->http().stats().inFlightRequests == 0; }));
        QTest::qWait(200);
    }
};

// The two update markers an installation leaves in the local settings, the version this program says it is,
// and the release notes the update service has for it.
struct WhatsNewCase
{
    const char *name;
    std::optional<QString> storedVersion;
    // Three states: absent, stored false and stored true.
    std::optional<bool> wasUpdated;
    Version program;
    // Without a value the server gets no entry for the program's version.
    std::optional<Tools::UpdateRoutes::Changelog> notes;
    bool markersRemoved;
    // A row that sets this must also have notes, because the test reads their content without
    // checking.
    bool notesShown;
};

class HostTabPageWhatsNewTest : public HostTabPageUpdatesTest, public ::testing::WithParamInterface<WhatsNewCase>
{
};

TEST_P(HostTabPageWhatsNewTest, ShowsTheNotesOfTheVersionJustInstalledOnce)
{
    const WhatsNewCase &whatsNew = GetParam();
    // This is static state that the page reads, so it is set before the page opens.
    RecordingDesktopPlatform::programVersion = whatsNew.program;
    if (whatsNew.notes) {
        // The options are copied, extended and set again as a whole, which keeps the other routes
        // as the fixture made them.
        Tools::UpdateRoutes::Options routes = m_updateRoutes->options();
        routes.changelogs.insert(whatsNew.program.toString(), *whatsNew.notes);
        m_updateRoutes->setOptions(routes);
    }
    openHostPage([this, &whatsNew] {
        if (whatsNew.storedVersion)
            m_storage->storeObjectLocal(QStringLiteral("_version"), *whatsNew.storedVersion);
        if (whatsNew.wasUpdated)
            m_storage->storeObjectLocal(QStringLiteral("WasUpdated"), *whatsNew.wasUpdated);
    });

    if (whatsNew.notesShown) {
        ASSERT_TRUE(spinUntil([] { return !RecordingDesktopPlatform::opened.isEmpty(); }));
        // The reference points into a shared list that another dialog could change, so it is used
        // only before the event loop runs again.
        const RecordingDesktopPlatform::Opened &dialog = RecordingDesktopPlatform::opened.front();
        EXPECT_EQ(dialog.kind, Dialog::Markdown);
        ASSERT_EQ(dialog.arguments.size(), 2);
        EXPECT_EQ(dialog.arguments.at(0).toString(), QStringLiteral("Release Notes"));
        EXPECT_EQ(dialog.arguments.at(1).toString(), whatsNew.notes->content);
        // The request asked for the notes of the running version.
        bool asked = false;
        // Path and version must match in the same request; a request for another version's notes
        // does not count.
        for (const Tools::FakeRequest &request : m_server->http().requestLog())
            asked = asked || (request.path == changelogPath && request.queryValue(QStringLiteral("version")) == whatsNew.program.toString());
        EXPECT_TRUE(asked);
    }
    settleChangelog();
    EXPECT_EQ(RecordingDesktopPlatform::opened.size(), whatsNew.notesShown ? 1 : 0);
    // This holds for NoMarkers and ZeroVersionLeftNotUpdated: with no sign of an update, the page
    // must not even ask the server.
    if (!whatsNew.markersRemoved && !whatsNew.notesShown) {
        EXPECT_EQ(changelogRequests(), 0) << "nothing to ask the update service for";
    }

    const bool versionLeft = m_storage->localValue(QStringLiteral("_version")).isValid();
    // This tests for presence, not for the value: a stored false is still valid.
    // ZeroVersionLeftNotUpdated stores false and expects to find it afterwards.
    const bool flagLeft = m_storage->localValue(QStringLiteral("WasUpdated")).isValid();
    if (whatsNew.markersRemoved) {
        EXPECT_FALSE(versionLeft);
        EXPECT_FALSE(flagLeft);
    } else {
        // The page may neither remove a marker nor add one here; for NoMarkers both sides are
        // false.
        EXPECT_EQ(versionLeft, whatsNew.storedVersion.has_value());
        EXPECT_EQ(flagLeft, whatsNew.wasUpdated.has_value());
    }

    // Once: the page shown again (or asked again) finds no marker left.
    runTask(page()->showWhatsNew());
    settleChangelog();
    // The list is not cleared between the two passes, so a repeated dialog would make the size 2
    // instead of 1.
    EXPECT_EQ(RecordingDesktopPlatform::opened.size(), whatsNew.notesShown ? 1 : 0);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// The name comes first, then the content that the dialog receives as its second argument.
const Tools::UpdateRoutes::Changelog notes{QStringLiteral("1.4.2"), QStringLiteral("## Fixed\n- *Everything*")};

INSTANTIATE_TEST_SUITE_P(
    Markers, HostTabPageWhatsNewTest,
    ::testing::Values(
        WhatsNewCase{"NoMarkers", std::nullopt, std::nullopt, Version(1, 4, 2, 0), notes, false, false},
        WhatsNewCase{"ZeroVersionLeftNotUpdated", QStringLiteral("0.0.0.0"), false, Version(1, 4, 2, 0), notes, false,
                     false},
        WhatsNewCase{"JustUpdated", std::nullopt, true, Version(1, 4, 2, 0), notes, true, true},
        WhatsNewCase{"JustUpdatedBothMarkers", QStringLiteral("1.4.1.0"), true, Version(1, 4, 2, 0), notes, true, true},
        WhatsNewCase{"BuildWithFourthNumber", std::nullopt, true, Version(1, 4, 2, 7), notes, true, false},
        WhatsNewCase{"OlderVersionLeftBehind", QStringLiteral("1.3.0.0"), false, Version(1, 4, 2, 0), notes, true,
                     true},
        WhatsNewCase{"OlderVersionLeftBehindFourthNumber", QStringLiteral("1.3.0.0"), false, Version(1, 4, 2, 3),
                     notes, true, false},
        WhatsNewCase{"NotesWithoutName", std::nullopt, true, Version(1, 4, 2, 0),
                     Tools::UpdateRoutes::Changelog{QString(), QStringLiteral("Content")}, true, false},
        WhatsNewCase{"NotesWithoutContent", std::nullopt, true, Version(1, 4, 2, 0),
                     Tools::UpdateRoutes::Changelog{QStringLiteral("1.4.2"), QString()}, true, false},
        WhatsNewCase{"NoNotesForThisVersion", std::nullopt, true, Version(1, 4, 2, 0), std::nullopt, true, false}),
    [](const ::testing::TestParamInfo<WhatsNewCase> &whatsNew) { return std::string(whatsNew.param.name); });

struct UpdateNoticeCase
{
    const char *name;
    bool result;
    // No value together with a true result makes the notice say "Nightly" in place of a number.
    std::optional<Version> target;
    int errorCode;
    // Empty: no notice.
    QString title;
};

class HostTabPageUpdateNoticeTest : public HostTabPageUpdatesTest,
                                    public ::testing::WithParamInterface<UpdateNoticeCase>
{
};

TEST_P(HostTabPageUpdateNoticeTest, TellsOfAnUpdateFoundAtTheStart)
{
    const UpdateNoticeCase &notice = GetParam();
    openHostPage([this, &notice] {
        Shared::Models::CheckForUpdatesResult check;
        check.result = notice.result;
        check.target = notice.target;
        check.errorCode = notice.errorCode;
        check.errorMessage = notice.errorCode ? QStringLiteral("Unable to reach the feed") : QString();
        updates()->check = check;
    });
    // The check answers at once: the page has decided by the time it shows.
    QTest::qWait(300);
    // One fixed wait serves both branches, since the rows without a notice have no event to wait
    // for.
    if (notice.title.isEmpty()) {
        EXPECT_FALSE(page()->notificationOpen()) << page()->notificationTitle().toStdString();
    } else {
        ASSERT_TRUE(page()->notificationOpen());
        EXPECT_TRUE(isShown(QStringLiteral("Notifications")));
        EXPECT_EQ(page()->notificationTitle(), notice.title);
        EXPECT_EQ(page()->notificationMessage(), QStringLiteral("Check Settings -> Updates for more info"));
        EXPECT_EQ(page()->notificationSeverity(), 0);
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Checks, HostTabPageUpdateNoticeTest,
    ::testing::Values(
        UpdateNoticeCase{"WithTarget", true, Version(2, 0, 1, 0), 0, QStringLiteral("New update available! Release 2.0.1.0")},
        UpdateNoticeCase{"WithThreePartTarget", true, Version::parse(u"2.1.0"), 0,
                         QStringLiteral("New update available! Release 2.1.0")},
        UpdateNoticeCase{"WithoutTarget", true, std::nullopt, 0, QStringLiteral("New update available! Release Nightly")},
        UpdateNoticeCase{"NothingNewer", false, std::nullopt, 0, QString()},
        UpdateNoticeCase{"CheckFailed", false, std::nullopt, 3, QString()}),
    [](const ::testing::TestParamInfo<UpdateNoticeCase> &notice) { return std::string(notice.param.name); });

TEST_F(HostTabPageUpdatesTest, TheUpdateNoticeStaysOpen)
{
    openHostPage([this] {
        Shared::Models::CheckForUpdatesResult check;
        check.result = true;
        updates()->check = check;
    });
    ASSERT_TRUE(spinUntil([this] { return page()->notificationOpen(); }));
    // The wait starts once the notice is open, so a notice that closes by itself within 1.2
    // seconds fails the test.
    QTest::qWait(1200);
    EXPECT_TRUE(page()->notificationOpen()) << "an update notice waits for the user";
    EXPECT_TRUE(isShown(QStringLiteral("Notifications")));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
