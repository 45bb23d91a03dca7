/*
 * Runs the loading page's start-up with an updater whose answers the tests script, to pin down
 * when an update is checked, installed and reported before the page connects. A test fills in the
 * check and install results, calls startup(), and then reads what was recorded on the way:
 * settings writes, pauses, opened pages and signals. The "WasUpdated" setting ties the steps
 * together: it is written before the install, removed when the install fails and kept when it
 * succeeds. The last test runs on the base fixture to show that an updater unable to install
 * leaves the page alone.
 */
#include "tests/Shared/ViewModels/Connect/ConnectFixture.h"

#include <QSignalSpy>
#include <QThread>

#include <stdexcept>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Pages;
using namespace std::chrono_literals;

// The loading page with an updater that can install by itself, "AutoUpdate" on, and a good profile.
class AutoUpdateFixture : public ConnectFixture
{
protected:
    void SetUp() override
    {
        ConnectFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_settings->setAutoUpdate(true);
        useProfile();
        // Cleared last, so that the settings writes made by this setup do not appear in what the
        // tests read.
        m_store->journal.clear();
    }

    // Keeps a typed handle to the updater it returns, so a test scripts the very object the page
    // uses. The tests write to m_scripted before startup(), so this must have run by the end of
    // SetUp.
    std::shared_ptr<Shared::Services::UpdatesService>
    makeUpdates(std::shared_ptr<Shared::Services::PlatformService> platform,
                std::shared_ptr<Shared::Services::ISettingsStorageService> store) override
    {
        m_scripted = std::make_shared<ScriptedUpdatesService>(std::move(platform), std::move(store));
        return m_scripted;
    }

    [[nodiscard]] QStringList wasUpdatedJournal() const
    {
        // Matches by substring, so it keeps both the write ("local WasUpdated=true") and the
        // removal ("local -WasUpdated"), in order.
        return m_store->journal.filter(QStringLiteral("WasUpdated"));
    }

    std::shared_ptr<ScriptedUpdatesService> m_scripted;
};

struct FailedInstallCase
{
    const char *name;
    // Shown as unsigned 32-bit hexadecimal without padding: -1 becomes 0xFFFFFFFF and 0x1F stays
    // 0x1F.
    int errorCode;
    // May be null, in which case the status stays empty and only the line with the code is shown.
    QString errorMessage;
    QString statusSub;
};

void PrintTo(const FailedInstallCase &row, std::ostream *out)
{
    *out << row.name;
}

class FailedInstall : public AutoUpdateFixture, public ::testing::WithParamInterface<FailedInstallCase>
{
};

TEST_P(FailedInstall, ShowsItsErrorForThreeSecondsThenConnects)
{
    m_scripted->check.result = true;
    m_scripted->check.target = Shared::Models::Version(2, 0, 0, 0);
    m_scripted->install.errorCode = GetParam().errorCode;
    m_scripted->install.errorMessage = GetParam().errorMessage;
    bool updatingDuringInstall = false;
    QStringList journalDuringInstall;
    // Samples the state in the middle of the install. By the time startup() returns, the updating
    // flag is down and the setting is gone again.
    m_scripted->duringInstall = [&] {
        updatingDuringInstall = m_model->updating();
        journalDuringInstall = wasUpdatedJournal();
    };
    QSignalSpy progress(m_model.get(), &Shared::ViewModels::LoadingPageViewModel::progressChanged);

    startup();

    ASSERT_TRUE(m_scripted->installedUpdate);
    EXPECT_EQ(m_scripted->installedUpdate->target, m_scripted->check.target) << "the install gets the check's result";
    EXPECT_TRUE(updatingDuringInstall);
    // The setting has to be stored before the install begins, because an install that restarts the
    // program never comes back to write it.
    EXPECT_EQ(journalDuringInstall, QStringList{QStringLiteral("local WasUpdated=true")});
    EXPECT_EQ(wasUpdatedJournal(),
              (QStringList{QStringLiteral("local WasUpdated=true"), QStringLiteral("local -WasUpdated")}));
    EXPECT_FALSE(m_store->local.contains(QStringLiteral("WasUpdated")));
    EXPECT_FALSE(m_model->updating());
    EXPECT_EQ(progress.count(), 2);
    EXPECT_EQ(m_model->progress(), 1.0);

    // The pause holds the texts as they were while it ran. The page clears them before connecting,
    // so they cannot be read from the model afterwards.
    ASSERT_EQ(m_pauses.size(), 1);
    EXPECT_EQ(m_pauses.first().length, 3000ms);
    EXPECT_EQ(m_pauses.first().status, GetParam().errorMessage.isNull() ? QString() : GetParam().errorMessage);
    EXPECT_EQ(m_pauses.first().statusSub, GetParam().statusSub);
    // After the pause the start-up goes on and connects.
    EXPECT_EQ(pages(), QList<Pages>{Pages::HostTab});
    EXPECT_EQ(m_model->status(), QString());
    EXPECT_EQ(m_model->statusSub(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    ConnectFlow, FailedInstall,
    ::testing::Values(
        FailedInstallCase{"MinusOne", -1, QStringLiteral("Disk full"), QStringLiteral("Error code 0xFFFFFFFF")},
        FailedInstallCase{"NoMessage", 0x1F, QString(), QStringLiteral("Error code 0x1F")}),
    [](const ::testing::TestParamInfo<FailedInstallCase> &row) { return std::string(row.param.name); });

TEST_F(AutoUpdateFixture, ASuccessfulInstallThatReturnsGoesOnToConnect)
{
    m_scripted->check.result = true;
    // Unlike a failed install, this one leads to no pause and leaves "WasUpdated" in the store.
    m_scripted->install.result = true;

    startup();

    EXPECT_TRUE(m_pauses.isEmpty());
    EXPECT_EQ(pages(), QList<Pages>{Pages::HostTab});
    EXPECT_FALSE(m_model->updating());
    // The restarted program finds it and shows what is new.
    EXPECT_EQ(m_store->local.value(QStringLiteral("WasUpdated")), QVariant(true));
}

TEST_F(AutoUpdateFixture, ProgressFromTheInstallersThreadChangesTheBarOnTheUiThread)
{
    m_scripted->check.result = true;
    m_scripted->install.result = true;
    m_scripted->reportFromWorker = true;
    QList<QThread *> threads;
    // A direct connection runs the lambda in whichever thread emits the signal, so the list shows
    // where the change was made. An automatic connection would move a call from the worker over to
    // the UI thread and hide the difference.
    QObject::connect(m_model.get(), &Shared::ViewModels::LoadingPageViewModel::progressChanged, m_model.get(),
                     [&threads] { threads.append(QThread::currentThread()); }, Qt::DirectConnection);

    startup();

    // Exactly one entry: a single change of the bar, made on the thread that runs the test.
    EXPECT_EQ(threads, QList<QThread *>{QThread::currentThread()});
    EXPECT_EQ(m_model->progress(), 0.5);
}

TEST_F(AutoUpdateFixture, AnInstallThatRaisesEndsThePassWithoutLeavingTheBarUp)
{
    m_scripted->check.result = true;
    m_scripted->duringInstall = [] { throw std::runtime_error("updater crashed"); };

    // The exception travels out of startup() to the caller. The updating flag must still come
    // down, and the pass ends before any page is opened.
    EXPECT_THROW(startup(), std::runtime_error);

    EXPECT_FALSE(m_model->updating());
    EXPECT_TRUE(pages().isEmpty());
}

TEST_F(AutoUpdateFixture, NoUpdateOrAFailedCheckPassesSilently)
{
    // Code 0 stands for a check that finds nothing and 404 for one that fails; check.result is set
    // in neither round. Both must go straight on to connect, with no pause and no status text.
    for (int errorCode : {0, 404}) {
        SCOPED_TRACE(errorCode);
        m_scripted->check.errorCode = errorCode;
        m_scripted->check.errorMessage = errorCode ? QStringLiteral("Not Found") : QString();
        // The second round would otherwise find the first round's HostTab still in the list.
        m_platform->pages.clear();

        startup();

        EXPECT_FALSE(m_scripted->installedUpdate);
        EXPECT_TRUE(m_pauses.isEmpty());
        EXPECT_TRUE(wasUpdatedJournal().isEmpty());
        EXPECT_EQ(m_model->status(), QString());
        EXPECT_EQ(pages(), QList<Pages>{Pages::HostTab});
    }
}

TEST_F(AutoUpdateFixture, TheRetryButtonConnectsWithoutAskingForAnUpdateAgain)
{
    const QString address = m_settings->profile()->serverAddress();
    // Nothing listens on this port, so the start-up fails to connect and offers a retry. Its one
    // update check has been made by then.
    m_settings->profile()->setServerAddress(QStringLiteral("http://localhost:%1/").arg(closedPort()));
    startup();
    ASSERT_TRUE(m_model->retry());
    ASSERT_EQ(m_scripted->checks, 1);

    m_settings->profile()->setServerAddress(address);
    // Takes the way of the retry button, which enters at connecting and skips the update step that
    // startup() runs first.
    connect();

    EXPECT_EQ(m_scripted->checks, 1);
    EXPECT_EQ(pages(), QList<Pages>{Pages::HostTab});
}

TEST_F(AutoUpdateFixture, WithAutomaticUpdatesOffNothingIsChecked)
{
    m_settings->setAutoUpdate(false);
    // An update is on offer, so it is the setting alone that keeps the page from asking for it.
    m_scripted->check.result = true;

    startup();

    EXPECT_EQ(m_scripted->checks, 0);
    EXPECT_EQ(pages(), QList<Pages>{Pages::HostTab});
}

// The core's own updater cannot install: "AutoUpdate" on changes nothing.
TEST_F(ConnectFixture, TheStubUpdaterLeavesAutomaticUpdatesAlone)
{
    m_settings->setAutoUpdate(true);
    useProfile();
    // Spies catch even a brief change that is undone before startup() returns, which reading the
    // final values would miss.
    QSignalSpy updating(m_model.get(), &Shared::ViewModels::LoadingPageViewModel::updatingChanged);
    QSignalSpy status(m_model.get(), &Shared::ViewModels::LoadingPageViewModel::statusChanged);

    startup();

    EXPECT_EQ(updating.count(), 0);
    EXPECT_EQ(status.count(), 0);
    EXPECT_TRUE(m_pauses.isEmpty());
    EXPECT_FALSE(m_store->local.contains(QStringLiteral("WasUpdated")));
    EXPECT_EQ(pages(), QList<Pages>{Pages::HostTab});
}

} // namespace
} // namespace Tavrel::Testing
