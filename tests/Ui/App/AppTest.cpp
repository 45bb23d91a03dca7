#include "Shared/Services/PlatformService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Ui/Services/CrashReportClient.h"
#include "Ui/Views/Main/HostTabPage.h"
#include "Ui/Views/Main/LoadingPage.h"
#include "Ui/Views/Tabs/ArchivesTab.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Ui/App/AppFixture.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <stdexcept>

namespace Tavrel::Testing {
namespace {

using Shared::Services::Service;
using Shared::ViewModels::DetachedCommand;
using Tools::EnvelopeRoutes;

struct NotAStdException
{
};

QCoro::Task<> failingCommand(std::exception_ptr error)
{
    co_await Service::resolve<Shared::Services::SessionService>()->hasValidTabs();
    std::rethrow_exception(error);
}

class AppTest : public AppFixture
{
protected:
    // Waits for the "Internal Error" dialog with that message, checks its buttons, answers "Continue" and waits
    // until that dialog is gone (another one may follow it).
    void continuePastInternalError(const QString &message)
    {
        const QString contentName = QStringLiteral("GenericDialogContent");
        QQuickItem *content = nullptr;
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return (content = visibleItemWithText(contentName, message)); }))
            << message.toStdString();
        QQuickItem *title = besideOf(content, QStringLiteral("DialogTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->property("text").toString(), QStringLiteral("Internal Error"));
        QQuickItem *primary = besideOf(content, QStringLiteral("PrimaryButton"));
        ASSERT_NE(primary, nullptr);
        EXPECT_EQ(primary->property("text").toString(), QStringLiteral("Continue"));
        EXPECT_EQ(besideOf(content, QStringLiteral("SecondaryButton")), nullptr);
        EXPECT_EQ(besideOf(content, QStringLiteral("CloseButton")), nullptr);
        click(primary);
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !visibleItemWithText(contentName, message); }));
        EXPECT_TRUE(window()->isVisible());
    }
};

TEST_F(AppTest, StartsWithABlackReaderBackgroundTheIconAndTheMinimumSize)
{
    QmlWarnings warnings;
    writeLocalSettings({});
    start();
    EXPECT_EQ(app().customReaderBackground(), QColor(0, 0, 0, 255));
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    EXPECT_FALSE(QGuiApplication::windowIcon().availableSizes().isEmpty());

    // The window manager holds the window to its minimum; the headless platform has none to ask.
    EXPECT_EQ(window()->minimumSize(), QSize(500, 320));
    // Without an endpoint crash reporting never starts, whatever the switch says.
    EXPECT_EQ(app().crashReports(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(crashReportFolder()));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(AppTest, TheLoadingPageAndTheViewsShownAfterConnectingCompileAheadOfTheirShowing)
{
    QmlWarnings warnings;
    writeLocalSettings({});
    start();
    const QList<QQmlComponent *> views = app().viewsCompiledAhead();
    QList<QUrl> urls;
    for (const QQmlComponent *view : views)
        urls.append(view->url());
    // The very views the pages show, not copies that would only pass for them: the loading page's while the main
    // window is made, the others while the loading page shows.
    EXPECT_EQ(urls, (QList<QUrl>{Ui::Views::Main::LoadingPage().view(), Ui::Views::Main::HostTabPage().view(),
                                 Ui::Views::Tabs::ArchivesTab().view()}));
    for (QQmlComponent *view : views) {
        ASSERT_TRUE(MainWindowHarness::waitFor([view] { return !view->isLoading(); }));
        EXPECT_TRUE(view->isReady()) << view->errorString().toStdString();
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(AppTest, WithCrashReportingOffClosingSavesTheSessionAndClosesAfterOneRequest)
{
    QmlWarnings warnings;
    writeLocalSettings({{QStringLiteral("CrashReporting"), false}, {QStringLiteral("CrashReportEndpoint"), endpoint()}});
    start();
    EXPECT_EQ(app().crashReports(), nullptr);
    const QString session = useProfile();
    QSignalSpy completed(&app(), &Ui::App::closeCompleted);

    EXPECT_FALSE(window()->close());
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !window()->isVisible(); }));
    EXPECT_EQ(completed.count(), 1);
    EXPECT_TRUE(QFileInfo::exists(session));
    EXPECT_TRUE(app().closeAllowed());
    EXPECT_FALSE(QFileInfo::exists(crashReportFolder()));
    EXPECT_TRUE(m_reports->requestLog().isEmpty());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(AppTest, WithoutAProfileOneCloseRequestClosesTheWindow)
{
    // Nothing to save: the save ends inside the request that started it.
    QmlWarnings warnings;
    writeLocalSettings({});
    start();
    QSignalSpy completed(&app(), &Ui::App::closeCompleted);

    EXPECT_FALSE(window()->close());
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !window()->isVisible(); }));
    EXPECT_EQ(completed.count(), 1);
    EXPECT_TRUE(app().closeAllowed());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(AppTest, ACloseRequestWhileTheSessionIsSavedIsIgnoredAndTheWindowClosesOnce)
{
    QmlWarnings warnings;
    writeLocalSettings({});
    start();
    const QString session = useProfile();
    QSignalSpy completed(&app(), &Ui::App::closeCompleted);

    EXPECT_FALSE(window()->close());
    ASSERT_TRUE(app().closing());
    EXPECT_FALSE(window()->close());
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !window()->isVisible(); }));
    EXPECT_EQ(completed.count(), 1);
    EXPECT_TRUE(QFileInfo::exists(session));
    // A second save of the same session would have moved the first into the previous copy.
    EXPECT_FALSE(QFileInfo::exists(session + QStringLiteral(".old")));
    EXPECT_FALSE(app().closing());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(AppTest, WithCrashReportingOnClosingEndsTheReportSessionAsExited)
{
    QmlWarnings warnings;
    writeLocalSettings({{QStringLiteral("CrashReportEndpoint"), endpoint()}});
    start();
    ASSERT_NE(app().crashReports(), nullptr);
    // The local data folder, the user's alone: reports never roam with the settings.
    EXPECT_EQ(app().crashReports()->storeFolder(), crashReportFolder());
    EXPECT_EQ(QFileInfo(crashReportFolder()).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                                 QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(QFileInfo::exists(QDir(testHome()).filePath(QStringLiteral(".config/Tavrel/CrashReports"))));
    useProfile();

    window()->close();
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !window()->isVisible(); }));
    const QList<EnvelopeRoutes::Item> sessions = m_envelopes->items(QStringLiteral("session"));
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions.first().json().value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(sessions.first().json().value(QStringLiteral("init")), QJsonValue(true));
    EXPECT_EQ(sessions.last().json().value(QStringLiteral("status")).toString(), QStringLiteral("exited"));
    EXPECT_EQ(sessions.last().json().value(QStringLiteral("sid")), sessions.first().json().value(QStringLiteral("sid")));
    EXPECT_TRUE(QDir(crashReportFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

// A session that cannot be saved (a folder in the file's place here, a full disk in the field) is told with its
// reason, and the user either keeps the window for another try or closes without it.
TEST_F(AppTest, AFailedSaveAsksAndCancelKeepsTheWindowForTheNextRequest)
{
    QmlWarnings warnings;
    writeLocalSettings({});
    start();
    const QString session = useProfile();
    ASSERT_TRUE(QDir().mkpath(session));

    EXPECT_FALSE(window()->close());
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return dialogShown(QStringLiteral("The session could not be saved")); }));
    EXPECT_TRUE(app().closing());
    QQuickItem *content = visibleItem(QStringLiteral("GenericDialogContent"));
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->property("text").toString().contains(QStringLiteral("will not be restored")));
    QQuickItem *primary = besideOf(content, QStringLiteral("PrimaryButton"));
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->property("text").toString(), QStringLiteral("Close anyway"));
    QQuickItem *cancel = besideOf(content, QStringLiteral("CloseButton"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->property("text").toString(), QStringLiteral("Cancel"));
    click(cancel);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return visibleItem(QStringLiteral("DialogTitle")) == nullptr; }));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !app().closing(); }));
    EXPECT_TRUE(window()->isVisible());
    EXPECT_FALSE(app().closeAllowed());

    ASSERT_TRUE(QDir(session).removeRecursively());
    EXPECT_FALSE(window()->close());
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !window()->isVisible(); }));
    EXPECT_TRUE(QFileInfo(session).isFile());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(AppTest, AFailedSaveClosesAnywayWhenTheUserSaysSo)
{
    writeLocalSettings({});
    start();
    const QString session = useProfile();
    ASSERT_TRUE(QDir().mkpath(session));
    QSignalSpy completed(&app(), &Ui::App::closeCompleted);

    EXPECT_FALSE(window()->close());
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return dialogShown(QStringLiteral("The session could not be saved")); }));
    // Another request while the question is open asks nothing more.
    EXPECT_FALSE(window()->close());
    click(visibleItem(QStringLiteral("PrimaryButton")));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !window()->isVisible(); }));
    EXPECT_EQ(completed.count(), 1);
    EXPECT_TRUE(app().closeAllowed());
    EXPECT_FALSE(dialogShown(QStringLiteral("Internal Error")));
    EXPECT_TRUE(QFileInfo(session).isDir()) << "nothing was written in its place";
}

// A termination signal closes with nobody to answer a question: the session that cannot be saved is let go.
TEST_F(AppTest, AnUnattendedCloseEndsWithoutTheSessionThatCannotBeSaved)
{
    writeLocalSettings({});
    start();
    const QString session = useProfile();
    ASSERT_TRUE(QDir().mkpath(session));
    QSignalSpy completed(&app(), &Ui::App::closeCompleted);

    app().closeUnattended();
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !window()->isVisible(); }));
    EXPECT_EQ(completed.count(), 1);
    EXPECT_FALSE(dialogShown(QStringLiteral("The session could not be saved")));
    EXPECT_TRUE(QFileInfo(session).isDir()) << "nothing was written in its place";
}

TEST_F(AppTest, AnExceptionFromAnEventHandlerIsReportedAndShownAndTheProgramGoesOn)
{
    QmlWarnings warnings;
    writeLocalSettings({{QStringLiteral("CrashReportEndpoint"), endpoint()}});
    start();
    ASSERT_NE(app().crashReports(), nullptr);

    QTimer::singleShot(0, [] { throw std::runtime_error("The view fell over at http://me:hunter2@nas.local/"); });
    continuePastInternalError(QStringLiteral("The view fell over at http://nas.local/"));

    // The event loop still runs what comes next.
    bool ranAfter = false;
    QTimer::singleShot(0, [&ranAfter] { ranAfter = true; });
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return ranAfter; }));

    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !m_envelopes->items(QStringLiteral("event")).isEmpty(); }));
    const QJsonObject event = m_envelopes->items(QStringLiteral("event")).constFirst().json();
    const QJsonObject exception =
        event.value(QStringLiteral("exception")).toObject().value(QStringLiteral("values")).toArray().at(0).toObject();
    EXPECT_EQ(exception.value(QStringLiteral("value")).toString(),
              QStringLiteral("The view fell over at http://nas.local/"));
    const QJsonObject mechanism = exception.value(QStringLiteral("mechanism")).toObject();
    EXPECT_EQ(mechanism.value(QStringLiteral("type")).toString(), QStringLiteral("Application.UnhandledException"));
    EXPECT_EQ(mechanism.value(QStringLiteral("handled")), QJsonValue(false));
    // A fault: nothing on its way caught it, and the report says where it ended.
    EXPECT_EQ(event.value(QStringLiteral("level")).toString(), QStringLiteral("fatal"));
    EXPECT_TRUE(event.value(QStringLiteral("tags"))
                    .toObject()
                    .value(QStringLiteral("operation"))
                    .toString()
                    .startsWith(QStringLiteral("event loop, handling ")));
    EXPECT_EQ(event.value(QStringLiteral("release")).toString(),
              Service::resolve<Shared::Services::PlatformService>()->version().toString());
    EXPECT_EQ(event.value(QStringLiteral("environment")).toString(), QStringLiteral("nightly"));
    EXPECT_EQ(event.value(QStringLiteral("dist")).toString(), QStringLiteral("appimage"));
    const QJsonObject contexts = event.value(QStringLiteral("contexts")).toObject();
    EXPECT_EQ(contexts.value(QStringLiteral("os")).toObject().value(QStringLiteral("name")).toString(),
              QSysInfo::prettyProductName());
    const QJsonObject device = contexts.value(QStringLiteral("device")).toObject();
    EXPECT_EQ(device.value(QStringLiteral("arch")).toString(),
              Ui::Services::CrashReportClient::architectureName(QSysInfo::currentCpuArchitecture()));
    EXPECT_EQ(device.value(QStringLiteral("processor_count")).toInt(), QThread::idealThreadCount());
    for (const EnvelopeRoutes::Envelope &envelope : m_envelopes->received())
        EXPECT_FALSE(envelope.raw.contains("hunter2"));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

// A setting that cannot be saved is told by the store ("Settings could not be saved") and raised on to its caller;
// a control's write has no caller to catch it, and it must not come back as "Internal Error" too.
TEST_F(AppTest, ASettingThatCannotBeSavedFromAnEventHandlerIsToldOnce)
{
    writeLocalSettings({});
    start();
    NotificationLog notifications;
    // A folder where the local settings go: the next save cannot replace the file.
    const QString local = QDir(testHome()).filePath(QStringLiteral(".local/share/Tavrel/LocalSettings.json"));
    ASSERT_TRUE(QFile::remove(local));
    ASSERT_TRUE(QDir().mkpath(local));

    bool raised = false;
    QTimer::singleShot(0, [&raised] {
        raised = true;
        Service::settings()->setReadRtl(!Service::settings()->readRtl());
    });
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return raised && !notifications.received().isEmpty(); }));
    // What an unhandled failure shows is posted: the turns after it have run once this one has.
    bool ranAfter = false;
    QTimer::singleShot(0, [&ranAfter] { QTimer::singleShot(0, [&ranAfter] { ranAfter = true; }); });
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return ranAfter; }));
    spinUntil([] { return false; }, std::chrono::milliseconds(200));

    ASSERT_EQ(notifications.received().size(), 1);
    EXPECT_EQ(notifications.received().first().title, QStringLiteral("Settings could not be saved"));
    EXPECT_FALSE(dialogShown(QStringLiteral("Internal Error")));
    EXPECT_EQ(visibleItem(QStringLiteral("DialogTitle")), nullptr);
    ASSERT_TRUE(QDir(local).removeRecursively());
}

TEST_F(AppTest, WhatACommandRaisesShowsInternalErrorOneDialogAtATime)
{
    QmlWarnings warnings;
    writeLocalSettings({});
    start();

    DetachedCommand::run(failingCommand(std::make_exception_ptr(std::runtime_error("The list could not load."))),
                         QStringLiteral("reloading the list"));
    DetachedCommand::run(failingCommand(std::make_exception_ptr(NotAStdException{})), QStringLiteral("reloading"));
    continuePastInternalError(QStringLiteral("The list could not load."));
    continuePastInternalError(QStringLiteral("Unknown error"));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return visibleItem(QStringLiteral("DialogTitle")) == nullptr; }));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(AppTest, BeingSentToTheBackgroundSavesTheSessionAndOtherStateChangesDoNot)
{
    QmlWarnings warnings;
    writeLocalSettings({});
    start();
    const QString session = useProfile();

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return QFileInfo::exists(session); }));
    MainWindowHarness::waitFor([] { return false; }, 200);
    // One save only: a second one would have kept the first as the previous copy.
    EXPECT_FALSE(QFileInfo::exists(session + QStringLiteral(".old")));
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
