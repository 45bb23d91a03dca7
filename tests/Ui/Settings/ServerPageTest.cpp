/*
 * Drives the server settings page against a fake server and checks what it shows, which requests
 * its buttons send and which notifications follow. In most tests openServer() puts the page on the
 * fixture's own stack and runs one refresh, so changes to the key or the server's settings that
 * should show at once must come before it. The last test reaches the page through the real
 * settings tab, and m_inSettingsTab then redirects the lookups there. Buttons that ask first go
 * through confirm(), whose failed assertions leave only confirm() itself, so callers check
 * HasFatalFailure() after it. Requests are counted in the fake server's log and notifications
 * collect in m_notifications; both are cleared where a later check must not see earlier entries.
 */
#include "Shared/Models/Enums.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Providers/ServerProvider.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/Service.h"
#include "Shared/ViewModels/SettingsPageViewModel.h"
#include "Ui/Views/Controls/ModernPageTabItem.h"
#include "Ui/Views/Controls/ModernPageTabItems.h"
#include "Ui/Views/Controls/ModernWebView.h"
#include "Ui/Views/Tabs/SettingsTab.h"
#include "tests/Ui/Settings/ConnectedSettingsPageFixture.h"
#include "tests/Ui/Support/ServerRequests.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <functional>

namespace Tavrel::Testing {
namespace {

using Shared::Messages::NotificationSeverity;
using Shared::Services::Service;
using Shared::ViewModels::SettingsPageViewModel;
using Tools::Fault;
using namespace std::chrono_literals;

// Builds a reply that the fake server gives in place of its own. It need not be an error: the last
// test uses status 200 to report a worker with another PID.
Fault jsonReply(int status, const QByteArray &body)
{
    Fault fault;
    fault.status = status;
    fault.body = body;
    fault.contentType = QByteArrayLiteral("application/json");
    return fault;
}

// Every maintenance control of the page, enabled only with a usable key.
const char *const maintenanceControls[] = {
    "RegenThumbnails", "RegenThumb",     "RegenThumbForced",    "Worker",         "WorkerRestartButton",
    "WorkerStopButton", "ResetCacheButton", "RescanContentButton", "BackupDBButton", "ClearNewButton",
};

// The five rows that open the server's own pages, with their titles and paths.
const struct
{
    // The row is the item's object name. The title must match on the row, on its entry and in the
    // breadcrumb; the path must match the entry's parameter and, joined to the server's address,
    // the web view's start.
    const char *row;
    const char *title;
    const char *path;
} webRows[] = {
    {"UploadRow", "Upload Archives", "/upload"},
    {"BatchRow", "Batch Tagging", "/batch"},
    {"ConfigRow", "Settings", "/config"},
    {"PluginsRow", "Plugin Configuration", "/config/plugins"},
    {"LogsRow", "Logs", "/logs"},
};

class ServerPageTest : public ConnectedSettingsPageFixture
{
protected:
    // Static, so that the waiting lambdas can call it without capturing the test.
    [[nodiscard]] static std::shared_ptr<SettingsPageViewModel> viewModel()
    {
        return Service::resolve<SettingsPageViewModel>();
    }

    // The page over the window, with what the settings tab would have fetched for it.
    bool openServer()
    {
        if (!openPage("Server", QStringLiteral("ServerSettingsPage")))
            return false;
        // Run to its end, so the report and the worker's state are in place when this returns. The
        // stack does not do this by itself as the settings tab would.
        runTask(viewModel()->refresh());
        return true;
    }

    // Decides where the page is looked for. Outside the settings tab test it is the fixture's
    // stack; inside it, the visible page of that name in the window, or null while there is none
    // yet.
    [[nodiscard]] QQuickItem *currentPage() const override
    {
        if (!m_inSettingsTab)
            return ConnectedSettingsPageFixture::currentPage();
        QQuickItem *shown = nullptr;
        for (QQuickItem *candidate : findItems(window()->contentItem(), QStringLiteral("ServerSettingsPage"))) {
            // A page of this name that is not visible is passed over, so the lookups never land on
            // it.
            if (candidate->isVisible())
                shown = candidate;
        }
        return shown;
    }

    [[nodiscard]] bool enabled(const char *name) const
    {
        QQuickItem *item = pageItem(QString::fromLatin1(name));
        return item && item->isEnabled();
    }

    // An item that is not found gives an empty string, so a check for emptiness says something
    // only where the item is known to exist.
    [[nodiscard]] QString text(const char *name, const char *property = "title") const
    {
        QQuickItem *item = pageItem(QString::fromLatin1(name));
        return item ? item->property(property).toString() : QString();
    }

    // The one visible item so named anywhere in the window (the flyouts included).
    [[nodiscard]] QQuickItem *shownAnywhere(const QString &name) const
    {
        QQuickItem *found = nullptr;
        for (QQuickItem *candidate : findItems(window()->contentItem(), name)) {
            bool shown = true;
            // Visibility already takes the parents into account, but opacity does not: an item at
            // opacity 1 inside a faded flyout still reports 1. So each ancestor is asked up to the
            // root.
            for (QQuickItem *at = candidate; at && shown; at = at->parentItem())
                shown = at->isVisible() && at->opacity() > 0;
            if (shown)
                found = candidate;
        }
        return found;
    }

    [[nodiscard]] bool flyoutOpen(const char *button) const
    {
        QQuickItem *item = pageItem(QString::fromLatin1(button));
        return item && item->property("flyoutOpen").toBool();
    }

    // Opens the button's flyout and presses its yes, which closes it.
    void confirm(const char *button, const char *yes)
    {
        // The button only opens the flyout; the request belongs to the yes inside it.
        clickOnPage(QString::fromLatin1(button));
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return flyoutOpen(button); })) << button;
        QQuickItem *yesButton = nullptr;
        // The flyout grows into place: pressed once it stands still.
        QPointF last(-1, -1);
        ASSERT_TRUE(MainWindowHarness::waitFor([&] {
            // Looked up on each pass, since the yes may not be shown until the flyout is open.
            yesButton = shownAnywhere(QString::fromLatin1(yes));
            if (!yesButton)
                return false;
            const QPointF now = yesButton->mapToScene(QPointF(0, 0));
            // exchange() stores the new position and returns the one before, so two looks in a row
            // must agree. With y at 100, 90 and 90 the first look fails against the starting -1,
            // the second against 100, and the third passes.
            return std::exchange(last, now) == now && yesButton->opacity() == 1;
        })) << yes;
        // The scene's coordinates are the window's, so the centre can be clicked directly,
        // wherever in the window the flyout hangs.
        const QPointF centre = yesButton->mapToScene(QPointF(yesButton->width() / 2, yesButton->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        // Waits for the closing too. Otherwise the next confirm() on the same button could take
        // the old flyout for the new one.
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !flyoutOpen(button); })) << button;
    }

    // Counts the requests since the log was last cleared that match both the method and the path.
    [[nodiscard]] qsizetype sent(const QByteArray &method, const QString &path) const
    {
        qsizetype count = 0;
        for (const Tools::FakeRequest &request : requestsTo(*m_server, path))
            count += request.method == method ? 1 : 0;
        return count;
    }

    // The notifications that came since the last clear, titles only.
    [[nodiscard]] QStringList told() const
    {
        QStringList titles;
        for (const SeenNotification &seen : m_notifications)
            titles.append(seen.notification.title);
        return titles;
    }

    bool waitForTold(const QString &title)
    {
        // A title that is already in the list satisfies this at once, so a test that waits for
        // something new under the same title has to clear m_notifications first.
        return MainWindowHarness::waitFor([&] { return told().contains(title); });
    }

    // The current profile without its key, as the profile editor leaves it.
    void dropTheKey()
    {
        const std::shared_ptr<Shared::Models::ServerProfile> profile = m_settings->profile();
        // The empty string takes the place of the key; the name and address stay as they were.
        m_settings->modifyProfile(profile->uid(), profile->name(), profile->serverAddress(), QString(), false);
        // The changed profile is handed to the API service as well. Call this before openServer(),
        // so that the page's first refresh already goes out without the key.
        Service::resolve<Shared::Services::ApiService>()->refreshSettings(*profile, QStringLiteral("en"));
    }

    // The thumbnail regenerations the server was asked for, oldest first.
    [[nodiscard]] QList<Tools::FakeJob> regenerations() const
    {
        QList<Tools::FakeJob> found;
        for (const Tools::FakeJob &job : m_server->jobs().jobs()) {
            // The server's job list can hold other tasks. Finished regenerations stay in it, so
            // the size counts the jobs started so far.
            if (job.task == QLatin1String("regen_all_thumbnails"))
                found.append(job);
        }
        return found;
    }

    // Set once the server row in the settings tab has been clicked; from then on currentPage()
    // searches the window instead of the stack.
    bool m_inSettingsTab = false;
};

TEST_F(ServerPageTest, WithTheKeyTheServerIsShownAndEveryMaintenanceControlIsEnabled)
{
    // Two flags are turned on before the page opens, so the boxes have to show a mix and not one
    // common value.
    m_server->updateSettings([](Tools::FakeServerSettings &s) {
        s.debugMode = true;
        s.serverResizesImages = true;
    });
    ASSERT_TRUE(openServer());
    // The expected texts are built from the fake server's own settings, as "name - motd" and
    // "version - versionName".
    const Tools::FakeServerSettings settings = m_server->settings();
    EXPECT_EQ(text("ServerInfo"), settings.name + QStringLiteral(" - ") + settings.motd);
    EXPECT_EQ(text("ServerInfo", "description"), settings.version + QStringLiteral(" - ") + settings.versionName);
    EXPECT_EQ(text("ServerInfo", "toolTip"), settings.versionDesc);

    const struct
    {
        const char *box;
        bool checked;
    } flags[] = {{"ResizedImagesBox", true}, {"UsePasswordBox", true}, {"NoFunBox", false}, {"DebugBox", true}};
    for (const auto &flag : flags) {
        SCOPED_TRACE(flag.box);
        EXPECT_EQ(checked(QString::fromLatin1(flag.box)), flag.checked);
    }
    EXPECT_FALSE(pageItem(QStringLiteral("ApiRequired"))->isVisible());
    for (const char *control : maintenanceControls)
        EXPECT_TRUE(enabled(control)) << control;
    EXPECT_EQ(text("Worker"), QStringLiteral("Status: Running"));
    EXPECT_EQ(text("Worker", "description"), QStringLiteral("PID: 4242"));
    EXPECT_FALSE(checked(QStringLiteral("RegenThumbForced"))) << "Force All starts cleared";

    for (const auto &row : webRows) {
        SCOPED_TRACE(row.row);
        QQuickItem *item = pageItem(QString::fromLatin1(row.row));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        EXPECT_EQ(item->property("title").toString(), QString::fromLatin1(row.title));
        EXPECT_TRUE(item->property("isButton").toBool());
        EXPECT_EQ(item->property("rightGlyph").toInt(), 0xE76C);
        // The entry in the tag carries the title and the path, so a wrong path shows here without
        // a web page being opened.
        auto *entry = qobject_cast<Ui::Views::Controls::ModernPageTabItem *>(item->property("tag").value<QObject *>());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->title(), QString::fromLatin1(row.title));
        EXPECT_EQ(entry->parameter().toString(), QString::fromLatin1(row.path));
    }

    // The report changes at the next refresh.
    m_server->updateSettings([](Tools::FakeServerSettings &s) { s.motd = QStringLiteral("Closed on Sundays"); });
    runTask(viewModel()->refresh());
    // The settings copied above are from before the change, so the name is still right and only
    // the message differs.
    EXPECT_EQ(text("ServerInfo"), settings.name + QStringLiteral(" - Closed on Sundays"));

    // Folded out, so the grabs show the flags, the thumbnails' option and the worker's buttons; the window as
    // tall as the page, so they show every row, and no row under the pointer.
    for (const char *expander : {"ServerInfo", "RegenThumbnails", "Worker"})
        pageItem(QString::fromLatin1(expander))->setProperty("expanded", true);
    // Moved into the corner so that no row is drawn as hovered.
    QTest::mouseMove(window(), QPoint(4, 4));
    // The items named are ones that the unfolding moves or reveals. An assertion that fails in
    // here leaves only the lambda; the failure is recorded and the test goes on.
    const auto settled = [this] {
        for (const char *last : {"ClearNewRow", "Debug", "WorkerStopButton", "RegenThumbForced"})
            ASSERT_TRUE(waitUntilStill(pageItem(QString::fromLatin1(last)))) << last;
    };
    settled();
    const QSize size = window()->size();
    QQuickItem *scroller = pageItem(QStringLiteral("ScrollViewer"));
    // The scroller's top in the window plus the whole content plus a margin of 16: a top of 100
    // and a content of 1500 give 1616.
    const int tall = int(scroller->mapToScene(QPointF(0, 0)).y() + scroller->property("contentHeight").toReal()) + 16;
    window()->resize(size.width(), tall);
    // The new size arrives through the event loop, and the tab is sized by hand from the content
    // item, so that item must have its new height first.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return window()->contentItem()->height() == tall; }));
    m_stack.tab()->setSize(window()->contentItem()->size());
    // The larger size lays the rows out again, so they have to come to rest a second time before
    // the grab.
    settled();
    saveGrabs(QStringLiteral("Server"));
    window()->resize(size);
    m_stack.tab()->setSize(window()->contentItem()->size());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ServerPageTest, TheServersLogoFollowsTheTheme)
{
    ASSERT_TRUE(openServer());
    const auto logo = [this] { return pageItem(QStringLiteral("ServerLogo"))->property("source").toUrl().fileName(); };
    // Going through both themes makes at least the second a real change, whichever theme the test
    // starts in.
    m_platform->changeTheme(Shared::Models::AppTheme::Light);
    EXPECT_TRUE(spinUntil([&] { return logo() == QStringLiteral("ServerLogoLight.svg"); })) << logo().toStdString();
    m_platform->changeTheme(Shared::Models::AppTheme::Dark);
    EXPECT_TRUE(spinUntil([&] { return logo() == QStringLiteral("ServerLogoDark.svg"); })) << logo().toStdString();
    // Status 1 is Image.Ready. The address alone would look right even if there were no picture
    // behind it.
    EXPECT_EQ(pageItem(QStringLiteral("ServerLogo"))->property("status").toInt(), 1) << "the picture does not load";
}

TEST_F(ServerPageTest, TheFlagsCanBeNeitherToggledNorFocused)
{
    ASSERT_TRUE(openServer());
    // The boxes sit inside the expander, so it is unfolded before they are clicked.
    pageItem(QStringLiteral("ServerInfo"))->setProperty("expanded", true);
    const char *const boxes[] = {"ResizedImagesBox", "UsePasswordBox", "NoFunBox", "DebugBox"};
    for (const char *name : boxes) {
        SCOPED_TRACE(name);
        const QString box = QString::fromLatin1(name);
        const bool before = checked(box);
        clickOnPage(box);
        // Lets the click's effects through first; otherwise an unchanged box could just mean that
        // nothing had been handled yet.
        QCoreApplication::processEvents();
        EXPECT_EQ(checked(box), before);
        EXPECT_FALSE(pageItem(box)->hasActiveFocus());
        EXPECT_FALSE(pageItem(box)->property("activeFocusOnTab").toBool());
    }
    // Tab walks the page without landing on one.
    for (int step = 0; step < 40; ++step) {
        QTest::keyClick(window(), Qt::Key_Tab);
        // Asked after each press, because the focus moves on and a look at the end would see only
        // the last stop.
        for (const char *name : boxes)
            ASSERT_FALSE(pageItem(QString::fromLatin1(name))->hasActiveFocus()) << name << " at step " << step;
    }
    // Clicked or not, they still show what the server says.
    m_server->updateSettings([](Tools::FakeServerSettings &s) {
        s.serverResizesImages = true;
        s.debugMode = true;
    });
    // A click that wrote to the box itself would break its QML binding, and the box would then
    // miss this refresh.
    runTask(viewModel()->refresh());
    EXPECT_TRUE(checked(QStringLiteral("ResizedImagesBox")));
    EXPECT_TRUE(checked(QStringLiteral("DebugBox")));
}

TEST_F(ServerPageTest, EachWebRowOpensTheServersOwnPageAtItsPathAndComesBack)
{
    ASSERT_TRUE(openServer());
    for (const auto &row : webRows) {
        SCOPED_TRACE(row.row);
        clickOnPage(QString::fromLatin1(row.row));
        // The name alone is true while the page is still coming in. At x 0 and full opacity the
        // transition is over.
        ASSERT_TRUE(MainWindowHarness::waitFor([&] {
            QQuickItem *shown = m_stack.page();
            return shown && shown->objectName() == QLatin1String("WebContent") && shown->x() == 0
                   && shown->opacity() == 1;
        }));
        EXPECT_EQ(m_stack.tab()->mainBreadcrumbItems()->titles().last(), QString::fromLatin1(row.title));
        auto *view = qobject_cast<Ui::Views::Controls::ModernWebView *>(findItem(m_stack.page(), QStringLiteral("WebView")));
        ASSERT_NE(view, nullptr);
        // Only the address the view was given is compared, so the test does not depend on the web
        // page loading.
        EXPECT_EQ(view->startUri(), m_server->url(QString::fromLatin1(row.path)));
        ASSERT_TRUE(m_stack.tab()->goBackMain());
        // The settings page must be back in place before the next row is clicked.
        ASSERT_TRUE(MainWindowHarness::waitFor([&] {
            QQuickItem *shown = m_stack.page();
            return shown && shown->objectName() == QLatin1String("ServerSettingsPage") && shown->x() == 0;
        }));
    }
}

TEST_F(ServerPageTest, WithoutAKeyMaintenanceIsDisabledAndSaysWhyButTheWebPagesStayOpen)
{
    dropTheKey();
    // Cleared before the page opens, so that the worker's path being absent from the log speaks
    // for the whole of openServer().
    m_server->http().clearRequestLog();
    ASSERT_TRUE(openServer());
    pageItem(QStringLiteral("ServerInfo"))->setProperty("expanded", true);
    EXPECT_TRUE(pageItem(QStringLiteral("ApiRequired"))->isVisible());
    EXPECT_EQ(text("ApiRequired", "text"), QStringLiteral("API Key required to use server options"));
    for (const char *control : maintenanceControls)
        EXPECT_FALSE(enabled(control)) << control;
    // The rows around the buttons are disabled as well, not just the buttons.
    for (const char *row : {"ResetCacheRow", "RescanContentRow", "BackupDBRow", "ClearNewRow"})
        EXPECT_FALSE(enabled(row)) << row;
    EXPECT_EQ(text("Worker"), QStringLiteral("Status: Unknown"));
    EXPECT_TRUE(text("Worker", "description").isEmpty());
    EXPECT_TRUE(requestsTo(*m_server, QStringLiteral("/api/shinobu")).isEmpty()) << "not even asked";
    // The flags are the server's all the same.
    EXPECT_TRUE(checked(QStringLiteral("UsePasswordBox")));
    for (const auto &row : webRows)
        EXPECT_TRUE(enabled(row.row)) << row.row;

    // A server that answers nothing without the key: no report to show, rather than an empty one.
    m_server->updateSettings([](Tools::FakeServerSettings &s) { s.noFunMode = true; });
    // In this mode the refresh without a key brings no report. The password box clears although
    // the server still has a password, because nothing is known any more.
    runTask(viewModel()->refresh());
    EXPECT_TRUE(text("ServerInfo").isEmpty());
    EXPECT_TRUE(text("ServerInfo", "description").isEmpty());
    EXPECT_FALSE(checked(QStringLiteral("UsePasswordBox")));
    m_server->updateSettings([](Tools::FakeServerSettings &s) { s.noFunMode = false; });

    // A disabled button sends nothing when clicked.
    m_server->http().clearRequestLog();
    // The cache row has no confirmation, so with a key this click alone would send the DELETE.
    clickOnPage(QStringLiteral("ResetCacheButton"));
    QCoreApplication::processEvents();
    EXPECT_EQ(sent("DELETE", QStringLiteral("/api/search/cache")), 0);
}

TEST_F(ServerPageTest, AServerWithoutAPasswordNeedsNoKey)
{
    dropTheKey();
    m_server->updateSettings([](Tools::FakeServerSettings &s) { s.hasPassword = false; });
    const std::optional<Shared::Models::Main::ServerInfo> info = runTask(Shared::Providers::ServerProvider::getServerInfo());
    ASSERT_TRUE(info.has_value());
    // The service learns that no password is set from a server report, so one is fetched and
    // handed over before the page asks whether the key is needed.
    Service::resolve<Shared::Services::ApiService>()->setServerInfo(*info);

    ASSERT_TRUE(openServer());
    pageItem(QStringLiteral("ServerInfo"))->setProperty("expanded", true);
    EXPECT_FALSE(pageItem(QStringLiteral("ApiRequired"))->isVisible());
    // The same controls as in the test without a key, with the key still absent: the missing
    // password alone makes the difference.
    for (const char *control : maintenanceControls)
        EXPECT_TRUE(enabled(control)) << control;
    EXPECT_EQ(text("Worker"), QStringLiteral("Status: Running"));
    EXPECT_FALSE(checked(QStringLiteral("UsePasswordBox")));
}

TEST_F(ServerPageTest, GenerateAsksFirstSendsTheForceFlagOnceAndStartsAgainAfterEitherEnd)
{
    // With both limits at -1 a job runs until finishAll(), so the second yes below is sure to meet
    // a running one.
    m_server->jobs().setRules({.pollsToFinish = -1, .finishAfter = std::chrono::milliseconds(-1), .fail = false});
    ASSERT_TRUE(openServer());
    pageItem(QStringLiteral("RegenThumbnails"))->setProperty("expanded", true);

    // "Generate" alone, then Escape: nothing is sent.
    clickOnPage(QStringLiteral("RegenThumb"));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return flyoutOpen("RegenThumb"); }));
    QTest::keyClick(window(), Qt::Key_Escape);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !flyoutOpen("RegenThumb"); }));
    EXPECT_EQ(sent("POST", QStringLiteral("/api/regen_thumbs")), 0);

    confirm("RegenThumb", "RegenThumbYes");
    ASSERT_FALSE(HasFatalFailure());
    // Waits for the watch and not just the request, since it is the watched job that makes a
    // second yes do nothing.
    ASSERT_TRUE(MainWindowHarness::waitFor([] { return viewModel()->watchingThumbnailJob(); }));
    ASSERT_EQ(regenerations().size(), 1);
    EXPECT_EQ(regenerations().last().args, QJsonArray{0}) << "cleared: the missing thumbnails only";

    // While the job runs a second yes sends nothing.
    confirm("RegenThumb", "RegenThumbYes");
    ASSERT_FALSE(HasFatalFailure());
    QCoreApplication::processEvents();
    // Still the one POST from the first yes.
    EXPECT_EQ(sent("POST", QStringLiteral("/api/regen_thumbs")), 1);

    // Done: told, forgotten, and Force All asks for every thumbnail.
    m_server->jobs().finishAll();
    // The check is run directly, so the test does not wait for the view model to poll by itself.
    runTask(viewModel()->checkThumbnailJob());
    EXPECT_TRUE(waitForTold(QStringLiteral("Thumbnail generation completed")));
    clickOnPage(QStringLiteral("RegenThumbForced"));
    ASSERT_TRUE(checked(QStringLiteral("RegenThumbForced")));
    // Changed before the next job starts, so that this one ends in failure.
    m_server->jobs().setRules({.pollsToFinish = -1, .finishAfter = std::chrono::milliseconds(-1), .fail = true});
    confirm("RegenThumb", "RegenThumbYes");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return regenerations().size() == 2; }));
    // The forced run sends 1 where the first one sent 0.
    EXPECT_EQ(regenerations().last().args, QJsonArray{1});

    // Failed: told with the server's reason, forgotten, and the next yes starts a new job.
    ASSERT_TRUE(MainWindowHarness::waitFor([] { return viewModel()->watchingThumbnailJob(); }));
    // Ended only once it is watched; a check made earlier would have no job to report on.
    m_server->jobs().finishAll();
    runTask(viewModel()->checkThumbnailJob());
    ASSERT_TRUE(waitForTold(QStringLiteral("Thumbnail generation failed")));
    // The wait above has already found this title, so the checks inside run at least once.
    for (const SeenNotification &seen : m_notifications) {
        if (seen.notification.title == QLatin1String("Thumbnail generation failed")) {
            EXPECT_EQ(seen.notification.content, QStringLiteral("Job failed on the fake server."));
            EXPECT_EQ(seen.notification.severity, NotificationSeverity::Error);
        }
    }
    // The failed job is let go like the finished one. If it were still watched, the next yes would
    // send nothing.
    EXPECT_FALSE(viewModel()->watchingThumbnailJob());
    confirm("RegenThumb", "RegenThumbYes");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(MainWindowHarness::waitFor([&] { return regenerations().size() == 3; }));
}

TEST_F(ServerPageTest, StopAndRestartAskFirstAndTellTheirOutcome)
{
    ASSERT_TRUE(openServer());
    pageItem(QStringLiteral("Worker"))->setProperty("expanded", true);

    // Asked, then let go: the worker goes on.
    for (const char *button : {"WorkerStopButton", "WorkerRestartButton"}) {
        // Opening each flyout and leaving it with Escape must send neither request, which the two
        // counts after the loop confirm.
        SCOPED_TRACE(button);
        clickOnPage(QString::fromLatin1(button));
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return flyoutOpen(button); }));
        QTest::keyClick(window(), Qt::Key_Escape);
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !flyoutOpen(button); }));
    }
    EXPECT_EQ(sent("POST", QStringLiteral("/api/shinobu/stop")), 0);
    EXPECT_EQ(sent("POST", QStringLiteral("/api/shinobu/restart")), 0);

    confirm("WorkerStopButton", "WorkerStopYes");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitForTold(QStringLiteral("Background worker stopped")));
    EXPECT_EQ(sent("POST", QStringLiteral("/api/shinobu/stop")), 1);
    EXPECT_EQ(text("Worker"), QStringLiteral("Status: Running")) << "unchanged until the next refresh";
    runTask(viewModel()->refresh());
    EXPECT_EQ(text("Worker"), QStringLiteral("Status: Stopped"));

    // The restart's button waits for it, the stop's does not; seen each time the running commands change (the
    // page's bindings hear of it first).
    QList<std::pair<bool, bool>> shown;
    // The list gets one pair for each change of the running commands. The restart makes two: its
    // button is off while it runs and on again after it, while the stop button stays enabled
    // through both.
    const QMetaObject::Connection watch =
        QObject::connect(viewModel().get(), &SettingsPageViewModel::runningCommandsChanged, [&] {
            shown.append({enabled("WorkerRestartButton"), enabled("WorkerStopButton")});
        });
    confirm("WorkerRestartButton", "WorkerRestartYes");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitForTold(QStringLiteral("Background worker restarted")));
    // Ends the record here, so the refresh and the refused stop below add nothing to the list, and
    // the lambda no longer refers to it.
    QObject::disconnect(watch);
    EXPECT_EQ(shown, (QList<std::pair<bool, bool>>{{false, true}, {true, true}}));
    runTask(viewModel()->refresh());
    EXPECT_EQ(text("Worker"), QStringLiteral("Status: Running"));
    // Another PID than the 4242 from the start, so the description comes from the restarted worker
    // and not from the old text.
    EXPECT_EQ(text("Worker", "description"), QStringLiteral("PID: 4259"));

    // Refused: the server's reason instead of the success.
    m_notifications.clear();
    // The reply's operation becomes the notification's title and its error the content. The list
    // was cleared because the earlier stop left its success title in it, which the last check here
    // rules out.
    m_server->http().addFault("POST", QStringLiteral("/api/shinobu/stop"),
                              jsonReply(500, R"({"operation":"shinobu_stop","success":0,"error":"Shinobu is busy."})"));
    confirm("WorkerStopButton", "WorkerStopYes");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitForTold(QStringLiteral("shinobu_stop")));
    EXPECT_EQ(m_notifications.last().notification.content, QStringLiteral("Shinobu is busy."));
    EXPECT_FALSE(told().contains(QStringLiteral("Background worker stopped")));
}

TEST_F(ServerPageTest, TheDatabaseRowsDoTheirWorkAndTellTheirSuccessOrTheirReason)
{
    // Each archive starts as new, so the loop at the end has something to prove.
    m_server->library().updateAllArchives([](Tools::FakeArchive &archive) { archive.isNew = true; });
    ASSERT_TRUE(openServer());

    const struct
    {
        // The method and path serve twice: to count what was sent and to place the refusal on the
        // same request.
        const char *button;
        const char *yes; // the confirmation's button, for the rows that ask
        QByteArray method;
        QString path;
        const char *done;
    } rows[] = {
        {"ResetCacheButton", nullptr, "DELETE", QStringLiteral("/api/search/cache"), "Search cache reset"},
        {"RescanContentButton", nullptr, "POST", QStringLiteral("/api/shinobu/rescan"),
         "Content directory rescan started"},
        {"ClearNewButton", "ClearNewYes", "DELETE", QStringLiteral("/api/database/isnew"),
         "The \"New\" flag was cleared on all archives"},
    };
    // The parameter is auto because the row's struct has no name. A failed assertion in confirm()
    // does not stop the caller, which is why each press is followed by a check.
    const auto press = [&](const auto &row) {
        if (row.yes)
            confirm(row.button, row.yes);
        else
            clickOnPage(QString::fromLatin1(row.button));
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.button);
        // Each row starts with an empty list, so its wait cannot be met by an earlier row.
        m_notifications.clear();
        if (row.yes) {
            // "Clear" alone sends nothing.
            clickOnPage(QString::fromLatin1(row.button));
            ASSERT_TRUE(MainWindowHarness::waitFor([&] { return flyoutOpen(row.button); }));
            QTest::keyClick(window(), Qt::Key_Escape);
            ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !flyoutOpen(row.button); }));
            EXPECT_EQ(sent(row.method, row.path), 0);
        }
        press(row);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitForTold(QString::fromUtf8(row.done)));
        // Exactly one: the Escape above added none, and the refused press comes later.
        EXPECT_EQ(sent(row.method, row.path), 1);
        EXPECT_EQ(m_notifications.last().notification.severity, NotificationSeverity::Success);

        m_notifications.clear();
        // The same request is refused this time. With the list cleared, the success title must not
        // turn up again.
        m_server->http().addFault(row.method, row.path,
                                  jsonReply(500, R"({"operation":"maintenance","success":0,"error":"Not now."})"));
        press(row);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitForTold(QStringLiteral("maintenance")));
        EXPECT_EQ(m_notifications.last().notification.content, QStringLiteral("Not now."));
        EXPECT_FALSE(told().contains(QString::fromUtf8(row.done)));
        // The refusal is taken away before the next row starts.
        m_server->http().clearFaults();
    }
    // The one accepted request cleared the flags, and the refused one after it changed nothing.
    for (const Tools::FakeArchive &archive : m_server->library().archives())
        EXPECT_FALSE(archive.isNew) << archive.id.toStdString();
}

TEST_F(ServerPageTest, TheBackupIsSavedWhereTheUserPicksAndNowhereWhenCancelled)
{
    ASSERT_TRUE(openServer());
    const QString path = QDir::home().filePath(QStringLiteral("Backups/lrr.json"));
    // The folder is made up front: the cancelled run is checked by its being empty, and the second
    // run saves into it.
    ASSERT_TRUE(QDir().mkpath(QDir::home().filePath(QStringLiteral("Backups"))));

    // Cancelled: the dialog suggested the backup's name, and nothing was written.
    clickOnPage(QStringLiteral("BackupDBButton"));
    // No answer has been set yet, so the question is recorded and comes back as cancelled.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_saveAsked.size() == 1; }));
    EXPECT_EQ(m_saveAsked[0].suggestedName, QStringLiteral("database_backup"));
    EXPECT_EQ(m_saveAsked[0].defaultExtension, QStringLiteral(".json"));
    EXPECT_EQ(m_saveAsked[0].startFolder, QStandardPaths::DownloadLocation);
    // The button is enabled again once the command has ended. Only then do an empty folder and an
    // empty list mean that nothing will follow.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return enabled("BackupDBButton"); }));
    EXPECT_TRUE(QDir(QDir::home().filePath(QStringLiteral("Backups"))).isEmpty());
    EXPECT_TRUE(m_notifications.isEmpty());

    // Picked: the server's backup byte for byte, and where it went.
    m_saveAnswer = path;
    // Makes each notification record whether this file existed at the moment it came. A look at
    // the disk afterwards could not tell which came first.
    m_watchedFile = path;
    clickOnPage(QStringLiteral("BackupDBButton"));
    ASSERT_TRUE(waitForTold(QStringLiteral("Database backup saved")));
    EXPECT_TRUE(m_notifications.last().fileExisted) << "told once the file is there";
    EXPECT_EQ(m_notifications.last().notification.content, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonDocument saved = QJsonDocument::fromJson(file.readAll());
    ASSERT_TRUE(saved.isObject());
    // As many archives in the saved file as in the fake library, so the backup is the whole answer
    // and not just some JSON.
    EXPECT_EQ(saved.object().value(QStringLiteral("archives")).toArray().size(),
              m_server->library().archives().size());

    // The server unreachable: the network error, and no dialog.
    m_notifications.clear();
    Fault drop;
    drop.dropConnection = true;
    // Only the backup's own request loses its connection; the rest of the server keeps answering.
    m_server->http().addFault("GET", QStringLiteral("/api/database/backup"), drop);
    clickOnPage(QStringLiteral("BackupDBButton"));
    ASSERT_TRUE(waitForTold(QStringLiteral("Network Error")));
    // Two are the cancelled and the saved run. The backup is fetched before the dialog is shown,
    // so a failed fetch never gets as far as asking.
    EXPECT_EQ(m_saveAsked.size(), 2);
}

TEST_F(ServerPageTest, TheSettingsTabOpensThePageAndItsRefreshShowsTheWorkerChange)
{
    click(QStringLiteral("SettingsButton"));
    Ui::Views::Tabs::SettingsTab *tab = nullptr;
    // The tab is cast anew on each pass, as another tab may still be current. It counts as ready
    // once it polls and shows the server row.
    ASSERT_TRUE(spinUntil([&] {
        tab = dynamic_cast<Ui::Views::Tabs::SettingsTab *>(m_tabs->currentTab().get());
        return tab && tab->polling() && shownAnywhere(QStringLiteral("ServerRow"));
    }));
    // Short enough for many ticks to fall within one wait; no refresh is run by hand in this test.
    tab->setPollInterval(20ms);
    // A page still coming in takes no clicks.
    const auto settled = [this] {
        // The frame is busy while a page moves in, and a click at that time would be lost.
        QQuickItem *frame = shownAnywhere(QStringLiteral("ContentMain"));
        return frame && !frame->property("busy").toBool();
    };
    ASSERT_TRUE(spinUntil(settled));
    QQuickItem *row = shownAnywhere(QStringLiteral("ServerRow"));
    ASSERT_NE(row, nullptr);
    // Clicked by its place in the window, because the row belongs to the tab's first page and not
    // to the page the lookups search.
    const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    // From here on pageItem(), text() and confirm() work on the page inside the tab.
    m_inSettingsTab = true;
    ASSERT_TRUE(spinUntil([&] { return currentPage() != nullptr; }));
    // The page is found as soon as it is visible, which is before it has finished coming in.
    ASSERT_TRUE(spinUntil(settled));
    ASSERT_TRUE(spinUntil([&] { return text("Worker") == QStringLiteral("Status: Running"); }));
    pageItem(QStringLiteral("Worker"))->setProperty("expanded", true);

    // The user stops the worker; a later tick shows it.
    confirm("WorkerStopButton", "WorkerStopYes");
    ASSERT_FALSE(HasFatalFailure());
    // Only a poll can bring this: the stop alone leaves the old status on the page, as the stop
    // and restart test shows.
    EXPECT_TRUE(spinUntil([&] { return text("Worker") == QStringLiteral("Status: Stopped"); }));
    // The stopped worker keeps the PID it had.
    EXPECT_EQ(text("Worker", "description"), QStringLiteral("PID: 4242"));

    // The worker comes back by itself (the server restarted it): the page follows without a press.
    m_server->http().addFault("GET", QStringLiteral("/api/shinobu"),
                              jsonReply(200, R"({"operation":"shinobu_status","success":1,"is_alive":1,"pid":5000})"));
    // 5000 appears only in the replaced status reply, so seeing it proves that a later poll
    // reached the page. The user has pressed nothing since the stop.
    EXPECT_TRUE(spinUntil([&] { return text("Worker", "description") == QStringLiteral("PID: 5000"); }));
    EXPECT_EQ(text("Worker"), QStringLiteral("Status: Running"));

    // And the report with it.
    m_server->updateSettings([](Tools::FakeServerSettings &s) { s.name = QStringLiteral("Renamed"); });
    // The same poll fetches the server's report, so the new name shows without the page being
    // reopened.
    EXPECT_TRUE(spinUntil([&] { return text("ServerInfo").startsWith(QStringLiteral("Renamed - ")); }));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
