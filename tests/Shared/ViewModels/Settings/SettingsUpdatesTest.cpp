/*
 * Tests how the settings page checks for updates, shows release notes, installs, and shows the
 * supported version range. A scripted service answers the check and the installation from fields
 * the test sets, while its base class fetches notes and range from routes added to the fake
 * server. The fixture puts that service in place before a test first asks for its page, so page
 * and test share one object. Outcomes are read as page properties and as counts of change signals.
 */
#include "tests/Shared/ViewModels/Settings/SettingsPageFixture.h"
#include "tools/FakeServer/UpdateRoutes.h"

#include <QFuture>
#include <QPromise>
#include <QSignalSpy>
#include <QThread>
#include <QVariantMap>
#include <qcoro/qcorofuture.h>

#include <memory>
#include <optional>

namespace Tavrel::Testing {
namespace {

using Shared::Models::CheckForUpdatesResult;
using Shared::Models::UpdateResult;
using Shared::Models::Version;
using Shared::ViewModels::SettingsPageViewModel;
using Tools::UpdateRoutes;

// The same words as the Settings/Updates/NotesUnavailable entry in RecordingPlatform's texts; the
// two have to change together.
const QString notesUnavailable = QStringLiteral("Release notes unavailable");

// The range and the release notes come from the fake update web service; the check and the installation answer
// as the test says. An installation may be held open until the test lets it finish.
class ScriptedUpdater : public Shared::Services::UpdatesService
{
public:
    using UpdatesService::UpdatesService;

    QCoro::Task<CheckForUpdatesResult> checkForUpdates() override { co_return check; }
    // Notes the update, reports progress twice from a second thread, waits at the gate if there is
    // one, and returns the scripted result. All but the last step happens before the first wait,
    // so a held installation has already been recorded and has reported its progress.
    QCoro::Task<UpdateResult> downloadAndInstall(ProgressSink progress, CheckForUpdatesResult update) override
    {
        // Recorded before the gate, so a test can count the installations started while one is
        // still held.
        installed.append(update);
        // As a downloader does: the reports come from its own thread.
        std::unique_ptr<QThread> worker(QThread::create([&progress] {
            progress(0.4);
            progress(1.0);
        }));
        worker->start();
        // The thread uses the progress callback by reference and must be done before this function
        // moves on. The wait also keeps the QThread from being destroyed while it runs.
        worker->wait();
        if (gate) {
            QFuture<void> open = gate->future();
            co_await open;
        }
        // Read after the gate, so a result that the test sets while the installation is held still
        // counts.
        co_return install;
    }
    [[nodiscard]] bool canAutoUpdate() const override { return true; }

    CheckForUpdatesResult check;
    UpdateResult install;
    // Null lets installations run straight through.
    std::shared_ptr<QPromise<void>> gate;
    QList<CheckForUpdatesResult> installed;
};

// An empty target stands for an update that was found without its version being known.
CheckForUpdatesResult found(std::optional<Version> target)
{
    CheckForUpdatesResult result;
    result.result = true;
    result.target = target;
    return result;
}

// The result flag is left at its default, so the page sees a check that found nothing and carries
// an error.
CheckForUpdatesResult failed(int code, const QString &message)
{
    CheckForUpdatesResult result;
    result.errorCode = code;
    result.errorMessage = message;
    return result;
}

class SettingsUpdates : public SettingsPageFixture
{
protected:
    void SetUp() override
    {
        SettingsPageFixture::SetUp();
        // A fatal assertion in the base SetUp() leaves only that function. Without this check the
        // code below would go on with a server that may not be there.
        if (HasFatalFailure())
            return;
        // A range other than the 0.9.10 to 0.9.81 the page shows at first, so that a fetched range
        // can be told from the initial one.
        UpdateRoutes::Options options;
        options.minSupported = QStringLiteral("0.9.20");
        options.maxSupported = QStringLiteral("0.9.90");
        options.changelogs.insert(QStringLiteral("1.3.0.0"),
                                  {QStringLiteral("Tavrel 1.3"), QStringLiteral("## Fixes\n- Pages load again.")});
        m_routes = std::make_unique<UpdateRoutes>(m_server->http(), options);
        // The base address is the fake server's, so the requests of the base class arrive at the
        // routes made above.
        m_updater = std::make_shared<ScriptedUpdater>(m_platform, m_storage, m_server->http().baseUrl());
        m_updates = m_updater;
    }

    // Lets go of the test's own share of the updater first. The routes stay until the base fixture
    // is down, as m_updates may hold the updater until then.
    void TearDown() override
    {
        m_updater.reset();
        SettingsPageFixture::TearDown();
        m_routes.reset();
    }

    std::unique_ptr<UpdateRoutes> m_routes;
    std::shared_ptr<ScriptedUpdater> m_updater;
};

TEST_F(SettingsUpdates, TheCheckShowsNotesForAnUpdateAndTheErrorOfAFailure)
{
    const struct
    {
        const char *what;
        CheckForUpdatesResult check;
        bool shown;
        const char *name;
        QString content;
        const char *message;
        const char *error;
    } cases[] = {
        {"found, with notes", found(Version(1, 3, 0, 0)), true, "Tavrel 1.3", QStringLiteral("## Fixes\n- Pages load again."),
         "", ""},
        // The web service has no notes for it: the version found, and no error text.
        {"found, notes missing", found(Version(1, 4, 0, 0)), true, "Version 1.4.0.0", notesUnavailable, "", ""},
        {"found, no target", found(std::nullopt), true, "An update is available", notesUnavailable, "", ""},
        // Nothing found and nothing wrong: no error code to alarm anyone.
        {"none", CheckForUpdatesResult{}, false, "", QString(), "", ""},
        {"error 255", failed(255, QStringLiteral("Feed unreachable")), false, "", QString(), "Feed unreachable",
         "Error code 0xFF"},
        {"error 0 with a message", failed(0, QStringLiteral("Odd reply")), false, "", QString(), "Odd reply",
         "Error code 0x0"},
        {"negative code", failed(-1, QStringLiteral("Stub")), false, "", QString(), "Stub", "Error code 0xFFFFFFFF"},
    };
    for (const auto &c : cases) {
        // A new page for each row, because a found update stays shown through later checks and
        // would spill into the rows that expect none.
        SettingsPageViewModel page(m_settings, m_images, m_service, m_platform, m_updates, m_api, m_tabs, nullptr);
        m_updater->check = c.check;
        run(page.checkForUpdates());
        EXPECT_EQ(page.showChangelog(), c.shown) << c.what;
        EXPECT_EQ(page.changelog().name, QString::fromLatin1(c.name)) << c.what;
        EXPECT_EQ(page.changelog().content, c.content) << c.what;
        EXPECT_EQ(page.changelogValue().value(QStringLiteral("content")).toString(), c.content) << c.what;
        EXPECT_EQ(page.updateMessage(), QString::fromLatin1(c.message)) << c.what;
        // The code is shown in hexadecimal and as unsigned 32 bits: 255 becomes 0xFF and -1
        // becomes 0xFFFFFFFF. A code of 0 is shown when a message comes with it, and left out when
        // there is none.
        EXPECT_EQ(page.updateError(), QString::fromLatin1(c.error)) << c.what;
    }
}

TEST_F(SettingsUpdates, AFoundUpdateStaysShownAndALaterCheckReplacesTheError)
{
    m_updater->check = found(Version(1, 3, 0, 0));
    run(model().checkForUpdates());
    ASSERT_TRUE(model().showChangelog());

    // Made after the first check, so it counts only what the two later ones do to the shown notes.
    QSignalSpy shown(&model(), &SettingsPageViewModel::showChangelogChanged);
    m_updater->check = failed(7, QStringLiteral("Offline"));
    run(model().checkForUpdates());
    EXPECT_TRUE(model().showChangelog());
    EXPECT_EQ(model().changelog().name, QStringLiteral("Tavrel 1.3"));
    EXPECT_EQ(model().updateError(), QStringLiteral("Error code 0x7"));

    // Made while 0x7 is on the page: the one change it counts is the clearing of that text.
    QSignalSpy error(&model(), &SettingsPageViewModel::updateErrorChanged);
    m_updater->check = CheckForUpdatesResult{};
    run(model().checkForUpdates());
    EXPECT_TRUE(model().updateMessage().isEmpty());
    EXPECT_TRUE(model().updateError().isEmpty());
    EXPECT_EQ(error.count(), 1);
    // Neither the failed check nor the one that found nothing may hide the notes, not even for a
    // moment.
    EXPECT_EQ(shown.count(), 0);
}

TEST_F(SettingsUpdates, AFailedInstallationShowsItsMessageAndCode)
{
    m_updater->check = found(Version(1, 3, 0, 0));
    run(model().checkForUpdates());
    m_updater->install = {false, 3, QStringLiteral("Unable to update AppImage")};
    QSignalSpy progress(&model(), &SettingsPageViewModel::updateProgressChanged);

    run(model().installUpdate());
    EXPECT_EQ(model().updateMessage(), QStringLiteral("Unable to update AppImage"));
    EXPECT_EQ(model().updateError(), QStringLiteral("Error code 0x3"));
    // The installer gets what the check found.
    ASSERT_EQ(m_updater->installed.size(), 1);
    EXPECT_EQ(m_updater->installed[0], m_updater->check);
    // Reported from the installer's thread, shown on ours.
    ASSERT_TRUE(spinUntil([&] { return model().updateProgress() == 1.0; }));
    // One change for 0.4 and one for 1.0.
    EXPECT_EQ(progress.count(), 2);

    // A successful one clears the earlier failure.
    m_updater->install = {true, 0, QString()};
    run(model().installUpdate());
    EXPECT_TRUE(model().updateMessage().isEmpty());
    EXPECT_TRUE(model().updateError().isEmpty());
}

TEST_F(SettingsUpdates, OneInstallationAtATime)
{
    m_updater->check = found(std::nullopt);
    run(model().checkForUpdates());
    m_updater->gate = std::make_shared<QPromise<void>>();
    // Started, so that its future counts as running until finish() is called.
    m_updater->gate->start();
    QSignalSpy running(&model(), &SettingsPageViewModel::installUpdateRunningChanged);

    // Returns with the installation standing at the gate, already recorded and shown as running.
    QCoro::Task<> first = model().installUpdate();
    EXPECT_TRUE(model().installUpdateRunning());
    // Has to come back at once. An installation that was let through would stop at the same gate,
    // which opens only further down.
    run(model().installUpdate());
    EXPECT_EQ(m_updater->installed.size(), 1);

    m_updater->gate->finish();
    run(std::move(first));
    EXPECT_FALSE(model().installUpdateRunning());
    // On when the first began and off when it ended; the refused second press must not touch the
    // state.
    EXPECT_EQ(running.count(), 2);
    // Failed (the script's default), so the button is back and shows why.
    EXPECT_EQ(model().updateError(), QStringLiteral("Error code 0x0"));
}

TEST_F(SettingsUpdates, VersionsAndTheUpdaterAreThereForTheUpdatesPage)
{
    EXPECT_EQ(model().version(), QStringLiteral("0.0.0.0"));
    // The range known before the web service was asked.
    EXPECT_EQ(model().minVersion(), QStringLiteral("0.9.10"));
    EXPECT_EQ(model().maxVersion(), QStringLiteral("0.9.81"));
    // Read by property name, as QML does, and compared as a pointer: the page must hand out the
    // very service it was given.
    EXPECT_EQ(model().property("updates").value<Shared::Services::UpdatesService *>(), m_updater.get());
    EXPECT_TRUE(m_updater->property("canAutoUpdate").toBool());

    // The range the web service gave after the page was made shows at the next refresh.
    QSignalSpy range(&model(), &SettingsPageViewModel::versionRangeChanged);
    run(m_updater->updateSupportedRange());
    // Fetching the range changes only the service; the page takes the new one over in its refresh.
    run(model().refresh());
    EXPECT_EQ(model().minVersion(), QStringLiteral("0.9.20"));
    EXPECT_EQ(model().maxVersion(), QStringLiteral("0.9.90"));
    // Both ends of the range changed, yet they are announced together by a single signal.
    EXPECT_EQ(range.count(), 1);
    run(model().refresh());
    EXPECT_EQ(range.count(), 1);
}

} // namespace
} // namespace Tavrel::Testing
